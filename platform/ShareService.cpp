/*
 * Keeps the share settings in one process-wide state and shows a sheet on which the user picks a
 * target. Links are collected per target beforehand; presenting moves them, with the text and
 * targets, into a Share that the sheet owns. Picking a target writes text and link to the
 * clipboard, posts an alert and closes the sheet.
 */
#include "platform/ShareService.h"

#include "platform/Application.h"
#include "platform/DMCAlertCenter.h"
#include "platform/Images.h"
#include "platform/Log.h"
#include "platform/Widgets.h"
#include "platform/Window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace kvr {

namespace {
// Created on first use and kept for the life of the process. shareUrls gathers links for the next
// share, while last stays empty until a share is first presented.
struct State {
    QString appKey;
    ShareService::Target messaging, qq;
    bool microBlogSso = false;
    QString microBlogRedirect;
    QStringList hidden;
    QHash<QString, QString> shareUrls;
    std::optional<ShareService::Share> last;
};
State& state() {
    static State s;
    return s;
}
struct TargetLook {
    const char* target;
    const char* title;
    const char* glyph;
    QColor colour;
};
const TargetLook kLooks[] = {
    {"sina", "新浪微博", "微博", QColor(230, 22, 45)},       {"qq", "QQ", "QQ", QColor(18, 150, 219)},
    {"wxtimeline", "微信朋友圈", "圈", QColor(26, 173, 25)}, {"wxsession", "微信好友", "微信", QColor(26, 173, 25)},
    {"qzone", "QQ空间", "空间", QColor(253, 190, 61)},
};

// Gives nullptr for an unknown target, so callers need a fallback: targetIcon() draws a plain disc
// without text and targetTitle() returns an empty string.
const TargetLook* lookOf(const QString& target) {
    for (const TargetLook& l : kLooks)
        if (target == QLatin1String(l.target))
            return &l;
    return nullptr;
}

// A target's icon: a disc in the target's colour with a short name on it.
QPixmap targetIcon(const QString& target, int side) {
    // Twice the pixels with a device pixel ratio of 2: a side of 50 gives a 100 x 100 pixmap,
    // while the painter below still works in 0 to 50 coordinates.
    QPixmap pm(side * 2, side * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    const TargetLook* look = lookOf(target);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look ? look->colour : Colors::secondaryText());
    p.drawEllipse(QRectF(0, 0, side, side));
    p.setPen(Qt::white);
    p.setFont(systemFont(side / 4.0, true));
    p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, look ? QString::fromUtf8(look->glyph) : QString());
    return pm;
}

// The sheet: the shared picture and text, a row of targets and "取消", over a
// dimmed window; a tap on the dimmed part closes it like "取消".
class ShareSheet : public QWidget {
public:
    ShareSheet(QWidget* window, ShareService::Share share) : QWidget(window), m_share(std::move(share)) {
        setObjectName(QStringLiteral("ShareSheet"));
        setGeometry(window->rect());
        constexpr int kPanelH = 230, kIcon = 50;
        auto* panel = makeView(this, QRect(0, height() - kPanelH, width(), kPanelH), Colors::background());
        panel->setObjectName(QStringLiteral("sharePanel"));
        auto* picture = new ImageView(panel);
        picture->setObjectName(QStringLiteral("shareImage"));
        picture->setImageName(m_share.imageName);
        picture->setContentMode(ContentMode::AspectFit);
        picture->setGeometry(15, 12, 50, 50);
        // The preview: the text's lines, one label each, at most three; a
        // share ends with its link, so the last line shown is the text's last,
        // shortened in the middle so both its host and its end show.
        QStringList lines;
        static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}]"));
        for (const QString& line : m_share.text.split(breaks))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        // Five lines keep the first, second and fifth. The list in braces copies its strings
        // before the assignment replaces the old contents.
        if (lines.size() > 3)
            lines = {lines[0], lines[1], lines.last()};
        // Three labels of height 17 start at 12, 29 and 46 and end at 63, clear of the target row
        // at 74; a fourth would run into it.
        for (int i = 0; i < lines.size(); ++i) {
            auto* text =
                makeLabel(panel, QRect(75, 12 + i * 17, width() - 90, 17), QString(), 14, Colors::primaryText());
            text->setObjectName(QStringLiteral("shareText%1").arg(i));
            // A single line does not count as the closing link, so it is shortened at its right
            // end.
            const bool last = i == lines.size() - 1 && i > 0;
            setElidedText(text, lines[i], last ? Qt::ElideMiddle : Qt::ElideRight);
        }
        const int n = int(m_share.targets.size());
        // The row is centred and a cell is at most 94 wide. At a width of 375, five targets get 75
        // each and start at 0; two get 94 each and start at (375 - 188) / 2 = 93. The test on n
        // avoids a division by zero when there are no targets.
        const int cellW = n > 0 ? std::min(width() / n, 94) : width();
        const int left = (width() - cellW * n) / 2;
        for (int i = 0; i < n; ++i) {
            const QString target = m_share.targets.at(i);
            auto* b = new Button(panel);
            b->setObjectName(QStringLiteral("shareTarget_") + target);
            b->setGeometry(left + i * cellW, 74, cellW, kIcon + 26);
            b->setImage(targetIcon(target, kIcon));
            // The side insets centre the icon and the lower 26 leave room for the title: a cell of
            // 94 has 22 on each side, which leaves exactly 50.
            b->setImageInsets(QMargins((cellW - kIcon) / 2, 0, (cellW - kIcon) / 2, 26));
            auto* title = makeLabel(b, QRect(0, kIcon + 4, cellW, 20), ShareService::targetTitle(target), 12,
                                    Colors::primaryText(), Qt::AlignCenter);
            // The title lies over the button, so it lets the mouse through and a tap on it still
            // counts as a tap on the button.
            title->setAttribute(Qt::WA_TransparentForMouseEvents);
            connect(b, &Button::clicked, this, [this, target] { choose(target); });
        }
        auto* cancel = new Button(panel);
        cancel->setObjectName(QStringLiteral("shareCancel"));
        cancel->setGeometry(0, kPanelH - 50, width(), 50);
        cancel->setBackgroundColor(Qt::white);
        cancel->setTitle(QStringLiteral("取消"));
        cancel->setTitleColor(Colors::primaryText());
        cancel->setTitleFont(systemFont(16));
        connect(cancel, &Button::clicked, this, [this] { finish(); });
        m_panel = panel;
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 100)); }
    // Closing waits for the release and tests where it happens, so letting go over the panel's
    // blank area leaves the sheet open.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_panel->geometry().contains(e->position().toPoint()))
            finish();
    }
    // Accepting the press makes this widget the one that gets the matching release, and keeps the
    // press from passing to the window underneath.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }

private:
    void choose(const QString& target) {
        QGuiApplication::clipboard()->setText(ShareService::clipboardText(m_share, target));
        qCInfo(lcApp) << "shared to" << target << "through the clipboard";
        DMCAlertCenter::defaultCenter()->postAlertWithMessage(QStringLiteral("已复制到剪贴板，可粘贴分享"));
        finish();
    }
    // Safe to call repeatedly: the flag lets the first call through alone. Deletion is deferred
    // because this runs inside a click or mouse handler of the sheet or one of its own buttons,
    // which must return before the objects go.
    void finish() {
        if (m_done)
            return;
        m_done = true;
        hide();
        deleteLater();
    }

    ShareService::Share m_share;
    QWidget* m_panel = nullptr;
    bool m_done = false;
};

} // namespace

void ShareService::setAppKey(const QString& key) {
    state().appKey = key;
    qCInfo(lcApp) << "share service configured" << (key.isEmpty() ? "without a key" : "with a key");
}

QString ShareService::appKey() {
    return state().appKey;
}

void ShareService::setMessagingApp(const QString& appId, const QString& secret, const QString& url) {
    state().messaging = {appId, secret, url};
}

void ShareService::setMicroBlogSso(bool on, const QString& redirectUrl) {
    state().microBlogSso = on;
    state().microBlogRedirect = redirectUrl;
}

void ShareService::setQQ(const QString& appId, const QString& appKey, const QString& url) {
    state().qq = {appId, appKey, url};
}

void ShareService::hideNotInstalledPlatforms(const QStringList& targets) {
    state().hidden = targets;
}

QStringList ShareService::hiddenWhenNotInstalled() {
    return state().hidden;
}

ShareService::Target ShareService::messagingApp() {
    return state().messaging;
}

ShareService::Target ShareService::qq() {
    return state().qq;
}

QString ShareService::microBlogRedirect() {
    return state().microBlogRedirect;
}

// A second link for the same target replaces the first. Links pile up here until the next
// presentation takes them.
void ShareService::setShareUrl(const QString& target, const QString& url) {
    state().shareUrls.insert(target, url);
}

QString ShareService::targetTitle(const QString& target) {
    const TargetLook* look = lookOf(target);
    return look ? QString::fromUtf8(look->title) : QString();
}

// The link goes on a line of its own after the text. A target without a link, or with an empty
// one, gets the text alone.
QString ShareService::clipboardText(const Share& share, const QString& target) {
    const QString url = share.urls.value(target);
    return url.isEmpty() ? share.text : share.text + QLatin1Char('\n') + url;
}

void ShareService::presentSnsIconSheetView(QWidget* presenter, const QString& appKey, const QString& text,
                                           const QString& imageName, const QStringList& targets) {
    // The links belong to this share alone.
    Share share{appKey, text, imageName, targets, std::exchange(state().shareUrls, {})};
    // Recorded before the window is looked up, so lastShare() reports the request even when no
    // sheet can be shown; the links have been taken from the state by then too. This must also
    // stay ahead of the std::move below, which empties share.
    state().last = share;
    QWidget* win = presenter ? presenter->window() : Application::shared()->keyWindow();
    if (!win)
        return;
    // The window is the sheet's parent and would delete it on its own destruction; otherwise the
    // sheet deletes itself in finish().
    auto* sheet = new ShareSheet(win, std::move(share));
    if (auto* w = qobject_cast<Window*>(win))
        w->addOverlay(sheet);
    sheet->show();
    sheet->raise();
}

std::optional<ShareService::Share> ShareService::lastShare() {
    return state().last;
}

bool ShareService::handleOpenURL(const QUrl& url) {
    // No share target runs on this desktop, so no call-back is ever ours.
    Q_UNUSED(url)
    return false;
}

} // namespace kvr
