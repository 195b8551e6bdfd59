#pragma once
#include <QUrl>

#include <cstdint>

namespace kvr {

// What a page asks the view to do, as the engine reports it.
enum class PageRequest {
    Load,        // the client's own load of the page, or a reload
    Redirect,    // the server's answer sent a load elsewhere
    History,     // back or forward
    LinkClicked, // a link was followed: by the member, or by a script's click()
    Scripted,    // a location change, form or other navigation the page made
    NewWindow,   // window.open, target="_blank"
    Download,
};

// Decides what the news view lets a page do, without the engine: only a link the member
// clicked leaves for the desktop, one per click; a page may move within its own http(s)
// origin; pop-ups without a click, scripted departures and downloads are dropped.
class NavigationPolicy {
public:
    enum class Verdict { Follow, HandOver, Drop };
    struct Decision {
        Verdict verdict;
        const char* reason; // why, for the log
    };
    struct Request {
        PageRequest kind;
        QUrl target;
        QUrl page; // the address the page shows now
        bool mainFrame = true;
        // The engine's own word on new windows: false when no gesture of the member's
        // came with it, whatever clicks came before.
        bool gesture = true;
    };

    // A click is a real press and release of the member's on the page. The engine
    // reports the navigation it caused a moment later; a click unused for this long is
    // no longer the member's.
    static constexpr std::int64_t clickLifeMs = 2000;

    // The member pressed and released on the page at nowMs (a monotonic clock).
    void memberClicked(std::int64_t nowMs) { m_clickAt = nowMs; }
    // A hand-over uses up the click that caused it.
    Decision decide(const Request& request, std::int64_t nowMs);

    static bool isWebAddress(const QUrl& url);
    static bool sameOrigin(const QUrl& a, const QUrl& b);

private:
    bool takeClick(std::int64_t nowMs);

    std::int64_t m_clickAt = -1;
};

} // namespace kvr
