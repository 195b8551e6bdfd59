#pragma once
#include "app/core/KVRBaseViewController.h"
#include "member/KVRNewsModel.h"

class QLabel;

namespace kvr {

class Button;
class WebView;

// A news item's web page, with "分享" in the title bar.
class KVRNewsDetailsViewController : public KVRMyBaseViewController {
    Q_OBJECT
public:
    explicit KVRNewsDetailsViewController(QWidget* parent = nullptr);

    void setNewsModel(const KVRNewsModelPtr& model) { m_newsModel = model; }
    const KVRNewsModelPtr& newsModel() const { return m_newsModel; }
    WebView* webView() const { return m_webView; }
    Button* shareButton() const { return m_shareBut; }
    // The text a share sends: title, LF CR, time, LF CR, seven blanks, address.
    static QString shareText(const KVRNewsModel& news);

    void butShare();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void showNotLoaded();
    KVRNewsModelPtr m_newsModel;
    WebView* m_webView = nullptr;
    Button* m_shareBut = nullptr;
    QLabel* m_notLoaded = nullptr;
};

} // namespace kvr
