/*
 * Sorts each request by its kind, its frame and the last click into follow, hand over or drop. The
 * only state is the time of one unused click, which takeClick() spends.
 */
#include "platform/web/NavigationPolicy.h"

namespace kvr {

namespace {

using Verdict = NavigationPolicy::Verdict;

// What a frame inside the page may show besides web pages.
bool isInlineContent(const QUrl& url) {
    return url.scheme() == QLatin1String("data") || url == QUrl(QStringLiteral("about:blank"));
}

} // namespace

bool NavigationPolicy::isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

// A missing port counts as the scheme's default, so https without a port equals https on 443,
// while http and https on one host differ. Two addresses that are not web addresses never match.
bool NavigationPolicy::sameOrigin(const QUrl& a, const QUrl& b) {
    if (!isWebAddress(a) || !isWebAddress(b))
        return false;
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort) == b.port(defaultPort);
}

bool NavigationPolicy::takeClick(std::int64_t nowMs) {
    // A click at 1000 counts up to and including 3000. It is cleared even when too old, so one
    // click never serves two requests.
    const bool fresh = m_clickAt >= 0 && nowMs >= m_clickAt && nowMs - m_clickAt <= clickLifeMs;
    m_clickAt = -1;
    return fresh;
}

NavigationPolicy::Decision NavigationPolicy::decide(const Request& r, std::int64_t nowMs) {
    const bool web = isWebAddress(r.target);
    switch (r.kind) {
    case PageRequest::Load:
    case PageRequest::Redirect:
    case PageRequest::History:
        if (web || (!r.mainFrame && isInlineContent(r.target)))
            return {Verdict::Follow, "load"};
        return {Verdict::Drop, "not a web address"};
    case PageRequest::LinkClicked:
    case PageRequest::NewWindow:
        // The page stays; what the member clicked goes to the desktop's browser.
        if (r.gesture && takeClick(nowMs))
            return web ? Decision{Verdict::HandOver, "clicked"} : Decision{Verdict::Drop, "not a web address"};
        if (r.kind == PageRequest::NewWindow)
            return {Verdict::Drop, "pop-up without a click"};
        // A link followed without a fresh click is judged like a script's navigation.
        [[fallthrough]];
    case PageRequest::Scripted:
        if (!r.mainFrame && (web || isInlineContent(r.target)))
            return {Verdict::Follow, "inside a frame"};
        // Reached by the main frame, and by inner frames whose target is neither a web address nor
        // inline content; the latter fail here too.
        if (sameOrigin(r.target, r.page))
            return {Verdict::Follow, "within the page's origin"};
        return {Verdict::Drop, "scripted navigation away from the page's origin"};
    case PageRequest::Download:
        return {Verdict::Drop, "download"};
    }
    return {Verdict::Drop, "unknown request"};
}

} // namespace kvr
