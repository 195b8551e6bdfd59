/*
 * Opens a news item's address in a web view and offers to share it. viewDidLoad reads the model
 * for the page once, so setNewsModel has to come first. A refused address and a load that fails
 * later both end in showNotLoaded, which leaves the page open with a notice. butShare hands links
 * to ShareService before it opens the sheet with the text from shareText.
 */
#include "member/KVRNewsDetailsViewController.h"

#include "platform/DMCAlertCenter.h"
#include "platform/Settings.h"
#include "platform/ShareService.h"
#include "platform/web/WebView.h"
#include "platform/Widgets.h"

#include <QLabel>

namespace kvr {

KVRNewsDetailsViewController::KVRNewsDetailsViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRNewsDetailsViewController"));
}

QString KVRNewsDetailsViewController::shareText(const KVRNewsModel& news) {
    // One arg call puts in all three texts in a single pass, so a title that itself holds "%2"
    // stays as written.
    return QStringLiteral("%1\n\r%2\n\r       %3").arg(news.infoTitle(), news.infoDT(), news.infoContent());
}

void KVRNewsDetailsViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    setBackgroundColor(this, Qt::white);
    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    const QUrl address(m_newsModel ? m_newsModel->infoContent() : QString());
    // Connected before the request, so that a failure during loading finds its receiver.
    connect(m_webView, &WebView::failed, this, &KVRNewsDetailsViewController::showNotLoaded);
    // Only web pages are loaded here; anything else would run in or leave the client.
    if (!m_webView->loadRequest(address))
        showNotLoaded();
    m_shareBut = new Button(naviView());
    m_shareBut->setObjectName(QStringLiteral("shareBut"));
    m_shareBut->setTitle(QStringLiteral("分享"));
    m_shareBut->setTitleColor(Qt::white);
    m_shareBut->setTitleFont(systemFont(15, true));
    connect(m_shareBut, &Button::clicked, this, &KVRNewsDetailsViewController::butShare);
    // Qt keeps a child added to an already visible parent hidden until it is shown.
    m_shareBut->show();
    layoutSubviews();
}

// The member stays on the article, told it cannot be shown.
void KVRNewsDetailsViewController::showNotLoaded() {
    // The label is made once, but the alert is posted at each failure. As a child of m_webView,
    // the label is placed relative to that view, below the title bar.
    if (!m_notLoaded) {
        m_notLoaded = makeLabel(m_webView, QRect(), QStringLiteral("无法打开该资讯"), 14, Colors::secondaryText(),
                                Qt::AlignCenter);
        m_notLoaded->setObjectName(QStringLiteral("notLoadedLabel"));
        m_notLoaded->show();
        layoutSubviews();
    }
    DMCAlertCenter::defaultCenter()->postAlertWithMessage(QStringLiteral("无法打开该资讯"));
}

void KVRNewsDetailsViewController::layoutSubviews() {
    if (m_webView)
        m_webView->setGeometry(0, naviH(), width(), std::max(0, height() - naviH()));
    if (m_notLoaded)
        m_notLoaded->setGeometry(0, 0, width(), 50);
    if (m_shareBut)
        m_shareBut->setGeometry(width() - 68, 20, 68, 44);
}

void KVRNewsDetailsViewController::butShare() {
    if (!m_newsModel)
        return;
    // The targets that pass a link on get the article's, never a link an earlier share left.
    const QUrl address(m_newsModel->infoContent());
    if (WebView::isWebAddress(address)) {
        for (const char* target : {"qq", "wxtimeline", "wxsession"})
            ShareService::setShareUrl(QLatin1String(target), address.toString());
    }
    ShareService::presentSnsIconSheetView(
        this, Settings::value(QString::fromLatin1(Settings::ShareAppKey)), shareText(*m_newsModel),
        QStringLiteral("icon"),
        {QStringLiteral("sina"), QStringLiteral("qq"), QStringLiteral("wxtimeline"), QStringLiteral("wxsession")});
}

} // namespace kvr
