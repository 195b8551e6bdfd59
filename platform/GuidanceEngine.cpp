/*
 * Turns position fixes into prompts, banner texts and search requests. fix() first turns a re-plan
 * that has come due into a search, then guide() compares the position with the first remaining
 * step, which is removed once its exit is reached. The caller must answer each requested search
 * with setRoute() or searchFailed(), because further deviations stay silent until then.
 */
#include "platform/GuidanceEngine.h"

namespace kvr {

namespace {
QString metresText(const QString& pattern, double metres) {
    return pattern.arg(QString::number(metres, 'f', 0));
}
} // namespace

GuidanceEngine::GuidanceEngine(GuidanceTexts texts) : m_texts(std::move(texts)) {}

// m_onNewRoute is left alone: it was set when the re-plan came due and has to last until the new
// route's first step ends.
void GuidanceEngine::setRoute(const QList<RouteStep>& steps) {
    m_steps = steps;
    m_stepBuilt = false;
    m_points.clear();
    m_planned = true;
    m_searching = false;
}

void GuidanceEngine::searchFailed() {
    m_searching = false;
}

void GuidanceEngine::say(const QString& text, GuidanceUpdate& out) {
    if (!text.isEmpty())
        out.prompts.append(text);
}

// The old steps stay, so guide() keeps working with them until the search answers. Setting
// m_planned keeps the next fix from asking again.
void GuidanceEngine::startSearch(GuidanceUpdate& out) {
    m_planned = true;
    m_searching = true;
    m_entranceSpoken = m_exitHandled = m_pointSpoken = m_toRouteSpoken = false;
    m_stepBuilt = false;
    m_currentPoint = 0;
    m_banner.clear();
    m_points.clear();
    out.search = true;
}

GuidanceUpdate GuidanceEngine::fix(const GeoCoord& at, const QDateTime& now) {
    GuidanceUpdate out;
    // Only a fix can trigger this: after a deviation at 12:00:00, a fix at 12:00:01 waits and one
    // at 12:00:03 searches.
    if (m_replanDue && now >= *m_replanDue) {
        m_replanDue.reset();
        m_planned = false;
        m_onNewRoute = true;
    }
    if (!m_planned)
        startSearch(out);
    guide(toMapPoint(at), now, out);
    out.banner = m_banner;
    return out;
}

void GuidanceEngine::guide(const MapPoint& u, const QDateTime& now, GuidanceUpdate& out) {
    bool inside = false;
    if (m_steps.isEmpty() || m_steps.first().instruction.isEmpty())
        return;
    const RouteStep& step = m_steps.first();
    const MapPoint e = toMapPoint(step.entrance), x = toMapPoint(step.exit);
    const double dE = metresBetween(e, u), dX = metresBetween(x, u), dEX = metresBetween(e, x);
    // With 100 m between entrance and exit, the member must be less than 110 m from both.
    if (!(dE < dEX + kNearMetres && dX < dEX + kNearMetres))
        return; // outside the corridor: not even a deviation

    if (!m_stepBuilt) {
        m_stepBuilt = true;
        m_points = QList<MapPoint>{e} + step.points + QList<MapPoint>{x};
        m_currentPoint = 0; // an index into the previous step's list means nothing here
    }
    double dNext = metresBetween(m_points.first(), u);
    for (int i = 0; i < m_points.size(); ++i) {
        const double dI = dNext;
        if (dI < kNearMetres && !m_pointSpoken) {
            // The banner still holds the previous fix's text here. The entrance is left out
            // because its own instruction is spoken further down.
            if (metresBetween(m_points[i], e) > kNearMetres) {
                say(m_banner, out);
                m_pointSpoken = true;
            }
            m_currentPoint = i;
        }
        if (i + 1 < m_points.size()) {
            dNext = metresBetween(m_points[i + 1], u);
            const double s = metresBetween(m_points[i], m_points[i + 1]);
            // For a 50 m segment, both ends must be less than 60 m away.
            if (dI < s + kNearMetres && dNext < s + kNearMetres)
                inside = true;
        }
    }
    // Speaking is armed again only after the member has moved away from the last point, so
    // lingering there does not repeat the prompt.
    if (metresBetween(m_points[m_currentPoint], u) > kNearMetres)
        m_pointSpoken = false;

    if (m_onNewRoute || inside) {
        const bool last = m_steps.size() == 1;
        m_banner = last ? metresText(m_texts.toDestination, dX) : metresText(QStringLiteral("距离下个路口 %1 米"), dX);
        if (dE < kNearMetres) {
            m_banner = QString(step.entranceInstruction).replace(QLatin1Char('-'), QStringLiteral("沿规划路线走"));
            if (!m_entranceSpoken)
                say(m_banner, out);
            m_entranceSpoken = true;
        } else {
            m_entranceSpoken = false;
        }
        if (dX < kNearMetres && !m_exitHandled) {
            if (last) {
                m_banner = m_texts.arrived;
                say(m_banner, out);
            }
            m_exitHandled = true;
            // This removes the element that step refers to, so step must not be read afterwards.
            // m_exitHandled stays set until a fix is at least 10 m from the next exit, which keeps
            // closely spaced exits from being consumed one after another.
            out.consumed.append(m_steps.takeFirst());
            m_stepBuilt = false;
            m_onNewRoute = false;
        } else if (dX >= kNearMetres) {
            m_exitHandled = false;
        }
        return;
    }

    // Off the route. One deviation, one set of prompts and one re-plan: while
    // a re-plan is due or its search runs, further fixes off the route wait.
    if (replanning())
        return;
    // Before any later point is reached, the member first hears how to get to the route. This text
    // is only spoken; the banner ends up with the deviation message.
    if (m_currentPoint == 0 && !m_toRouteSpoken) {
        m_banner = QStringLiteral("请行驶至规划路径上");
        m_toRouteSpoken = true;
        say(m_banner, out);
    }
    m_banner = QStringLiteral("您已偏离路线，正在为您重新规划路线");
    say(m_banner, out);
    m_replanDue = now.addMSecs(kReplanDelayMs);
}

} // namespace kvr
