// What a news page may do, decided without the engine: only the member's click leaves for
// the desktop, one per click; a page moves only within its own origin.
#include <gtest/gtest.h>

#include "platform/web/NavigationPolicy.h"

using namespace kvr;
using Verdict = NavigationPolicy::Verdict;

namespace {

// Checks what the policy answers to a page's requests, with no engine running. A test tells a
// policy of the member's click through memberClicked, then puts requests to decide with a time in
// milliseconds and compares the verdicts. The unspent click is the state a policy keeps between
// calls, so the order of calls and their times matter. The last test checks the origin comparison
// by itself. This address is the page that asks in the first two tests; its explicit port lets
// rows differ from it by port alone.
const QUrl page("http://news.example:8080/a/1.html");

// Turns a verdict into words so that a failed row prints them. Whatever is neither Follow nor
// HandOver reads "drop", so a further verdict would pass for a drop here until it gets a word of
// its own.
const char* name(Verdict v) {
    return v == Verdict::Follow ? "follow" : v == Verdict::HandOver ? "hand over" : "drop";
}

// Each row is one request to a policy of its own. Rows that differ in the click alone show what it
// buys: the link to other.example is handed over with it and dropped without it.
TEST(NavigationPolicy, WhatAPageMayDoWithAndWithoutTheMembersClick) {
    struct Case {
        const char* what;
        PageRequest kind;
        const char* target;
        bool mainFrame;
        // True puts a member's click 10 ms before the request.
        bool click;
        Verdict verdict;
    };
    // A click sends even a link of the page's own origin to the desktop, while the same kind of
    // link without one is followed in place. A click does not help a file address, an address of
    // the client's scheme, a download or a form sent elsewhere.
    const Case cases[] = {
        {"the client's load", PageRequest::Load, "http://news.example:8080/a/1.html", true, false, Verdict::Follow},
        {"the server's redirect", PageRequest::Redirect, "https://cdn.example/1.html", true, false, Verdict::Follow},
        {"a redirect out of the web", PageRequest::Redirect, "file:///etc/passwd", true, false, Verdict::Drop},
        {"back", PageRequest::History, "http://news.example:8080/a/0.html", true, false, Verdict::Follow},
        {"clicked link", PageRequest::LinkClicked, "https://other.example/x", true, true, Verdict::HandOver},
        {"clicked link, same page", PageRequest::LinkClicked, "http://news.example:8080/a/2.html", true, true,
         Verdict::HandOver},
        {"clicked link in a frame", PageRequest::LinkClicked, "https://other.example/x", false, true,
         Verdict::HandOver},
        {"clicked file link", PageRequest::LinkClicked, "file:///etc/passwd", true, true, Verdict::Drop},
        {"clicked own-scheme link", PageRequest::LinkClicked, "tarvelion://safepay/?resultStatus=9000", true, true,
         Verdict::Drop},
        {"clicked pop-up link", PageRequest::NewWindow, "http://other.example/new", true, true, Verdict::HandOver},
        {"scripted click away", PageRequest::LinkClicked, "https://other.example/x", true, false, Verdict::Drop},
        {"scripted click, same origin", PageRequest::LinkClicked, "http://NEWS.example:8080/a/2.html", true, false,
         Verdict::Follow},
        {"scripted pop-up", PageRequest::NewWindow, "http://news.example:8080/a/2.html", true, false, Verdict::Drop},
        {"location away", PageRequest::Scripted, "http://other.example/", true, false, Verdict::Drop},
        {"location, other port", PageRequest::Scripted, "http://news.example:8081/a/2.html", true, false,
         Verdict::Drop},
        {"location, https of the same host", PageRequest::Scripted, "https://news.example:8080/a/2.html", true, false,
         Verdict::Drop},
        {"location, same origin", PageRequest::Scripted, "http://news.example:8080/b", true, false, Verdict::Follow},
        {"location to our scheme", PageRequest::Scripted, "tarvelion://safepay/?resultStatus=9000", true, false,
         Verdict::Drop},
        {"location to data", PageRequest::Scripted, "data:text/html,x", true, false, Verdict::Drop},
        {"a frame's own content", PageRequest::Scripted, "https://ads.example/frame", false, false, Verdict::Follow},
        {"a blank frame", PageRequest::Scripted, "about:blank", false, false, Verdict::Follow},
        {"a frame to a file", PageRequest::Scripted, "file:///etc/passwd", false, false, Verdict::Drop},
        {"a click's form away", PageRequest::Scripted, "https://other.example/post", true, true, Verdict::Drop},
        {"download", PageRequest::Download, "http://news.example:8080/a.apk", true, false, Verdict::Drop},
        {"clicked download", PageRequest::Download, "http://news.example:8080/a.apk", true, true, Verdict::Drop},
    };
    for (const Case& c : cases) {
        // A fresh policy for each row, or a click left unspent by one row could hand over the link
        // of the next.
        NavigationPolicy policy;
        if (c.click)
            policy.memberClicked(1000);
        // The request's gesture is not given here and keeps its default; the last steps of the
        // next test set it.
        const auto d = policy.decide({c.kind, QUrl(QString::fromLatin1(c.target)), page, c.mainFrame}, 1010);
        EXPECT_STREQ(name(d.verdict), name(c.verdict)) << c.what;
        // Every verdict must come with a reason; the pointer is tested before the character it
        // points to is read.
        EXPECT_TRUE(d.reason && *d.reason) << c.what;
    }
}

// One policy serves all the steps, so each step relies on what the ones before it left of the
// click.
TEST(NavigationPolicy, OneHandOverPerClickWhileItIsFresh) {
    const QUrl away("https://other.example/x");
    NavigationPolicy policy;
    // A page that opens windows and clicks links when the member clicks once gets one link out.
    policy.memberClicked(0);
    // The window at 5 spends the click made at 0, which leaves nothing for the window at 6 or the
    // link at 7.
    EXPECT_EQ(policy.decide({PageRequest::NewWindow, away, page}, 5).verdict, Verdict::HandOver);
    EXPECT_EQ(policy.decide({PageRequest::NewWindow, away, page}, 6).verdict, Verdict::Drop);
    EXPECT_EQ(policy.decide({PageRequest::LinkClicked, away, page}, 7).verdict, Verdict::Drop);

    // A click a navigation inside the origin did not use is still the member's.
    policy.memberClicked(100);
    // A load that is followed does not spend the click of 100, so the link at 102 can still use
    // it.
    EXPECT_EQ(policy.decide({PageRequest::Load, page, page}, 101).verdict, Verdict::Follow);
    EXPECT_EQ(policy.decide({PageRequest::LinkClicked, away, page}, 102).verdict, Verdict::HandOver);

    // Kept for later use by a page, a click is gone.
    policy.memberClicked(1000);
    // One millisecond past the click's life is too late. The second request shows that the stale
    // click does not come back after a refusal.
    EXPECT_EQ(policy.decide({PageRequest::LinkClicked, away, page}, 1000 + NavigationPolicy::clickLifeMs + 1).verdict,
              Verdict::Drop);
    EXPECT_EQ(policy.decide({PageRequest::LinkClicked, away, page}, 1000 + NavigationPolicy::clickLifeMs + 2).verdict,
              Verdict::Drop);

    // The engine's word that a window came without a gesture drops it and leaves the click.
    policy.memberClicked(5000);
    // Built by name because the gesture has to be changed before the request is put.
    NavigationPolicy::Request popup{PageRequest::NewWindow, away, page};
    popup.gesture = false;
    EXPECT_EQ(policy.decide(popup, 5001).verdict, Verdict::Drop);
    // Handed over with no new click since 5000, which proves that the refused window did not spend
    // it.
    EXPECT_EQ(policy.decide({PageRequest::LinkClicked, away, page}, 5002).verdict, Verdict::HandOver);
}

TEST(NavigationPolicy, OriginsAreSchemeHostAndPort) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"http://a.example/x", "http://A.EXAMPLE:80/y?q#f", true},
        {"https://a.example/", "https://a.example:443/z", true},
        {"http://a.example/", "https://a.example/", false},
        {"http://a.example/", "http://a.example:81/", false},
        {"http://a.example/", "http://b.a.example/", false},
        {"http://a.example/", "ftp://a.example/", false},
        {"http:///x", "http:///x", false},
        {"", "", false},
    };
    for (const auto& [a, b, same] : cases) {
        EXPECT_EQ(NavigationPolicy::sameOrigin(QUrl(QString::fromLatin1(a)), QUrl(QString::fromLatin1(b))), same)
            << a << " / " << b;
    }
}

} // namespace
