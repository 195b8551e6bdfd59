/*
 * Shows a scrolling page with a picture, a version line and a long profile text. viewDidLoad
 * builds the content once, with fixed heights and the width the page has then, and hands it to the
 * scroll view. Scrolling moves that content widget by the negative offset, while layoutSubviews
 * only fits the scroll view under the navigation bar.
 */
#include "member/KVRAboutViewController.h"

#include "app/core/AppVersion.h"
#include "platform/ScrollView.h"
#include "platform/Widgets.h"

namespace kvr {

namespace {
constexpr int kPictureH = 150;
constexpr int kVersionGap = 15;
constexpr int kVersionH = 20;
// The label's height is fixed, not measured from the text. A longer profile or a larger font needs
// a larger value here, or the last lines are cut off.
constexpr int kProfileH = 620;
} // namespace

// The page's one content view, dragged and bounced like every list.
class AboutScrollView : public ScrollView {
public:
    explicit AboutScrollView(QWidget* parent) : ScrollView(parent) { setScrollDirections(Qt::Vertical); }
    // Give the content its final size before this call, because the scroll range is taken from it
    // only once. Changing a widget's parent hides it, hence the show().
    void setContent(QWidget* content) {
        m_content = content;
        content->setParent(viewport());
        content->show();
        setContentSize(content->size());
        layoutContent();
    }

protected:
    void layoutContent() override {
        // Scrolled down by 100, the content sits at y = -100. Before setContent there is nothing
        // to move.
        if (m_content)
            m_content->move(-contentOffset());
    }

private:
    QWidget* m_content = nullptr;
};

KVRAboutViewController::KVRAboutViewController(QWidget* parent) : KVRMyBaseViewController(parent) {
    setObjectName(QStringLiteral("KVRAboutViewController"));
}

// Static, so the text can be had without building a page. Each paragraph starts with spaces as its
// indent, and a blank line parts it from the next.
QString KVRAboutViewController::companyProfile() {
    return QStringLiteral(
        "       "
        "澜途达集团创立于二〇〇三年，总部设在江南一座临江的工业新城，是一家以电机、电控与动力电池系统为核心的电驱动技术"
        "企业。集团自主研发的永磁同步电机和整车控制器已在客车、物流车和工程机械上批量使用，拥有发明专利一百余项，并建有"
        "省级电驱动工程技术研究中心、博士后科研工作站和一条全自动电机装配线，年产驱动电机二十万台，产品远销十余个国家。"
        "\n\n"
        "       "
        "澜途达新能源汽车有限公司是集团的全资子公司，成立于二〇一一年，专注于城市纯电动乘用车的研发、制造与运营服务。公"
        "司把集团的电驱动技术带进小型乘用车，并与多座城市合作建设充电桩网络，为会员提供分时租赁、预约用车和充电一体的出"
        "行服务，让绿色出行像骑自行车一样方便。目前已在二十座城市投放车辆五千余台，建成充电桩三千余个。\n\n"
        "       "
        "子公司自主开发的城市电动车“澜途小蓝”为两厢四座设计，车身采用铝合金骨架与复合材料覆盖件，续航里程一百八十公里，"
        "支持慢充与快充，三十分钟可充至百分之八十。该车已取得国家强制性产品认证和欧盟整车型式认证，并出口东南亚、中东和"
        "南欧等地区，累计交付一万余辆，深受海外用户欢迎。\n\n"
        "       "
        "“澜途小蓝”先后通过国家机动车质量监督检验中心的碰撞安全、电磁兼容、高低温环境和整车耐久等全部检测项目，电池系统"
        "通过针刺、挤压、浸水和火烧试验，各项指标均优于国家标准，并在零下三十度的寒区试验中保持正常启动与行驶，获得多项"
        "行业奖项与全国各地广大会员的一致好评。");
}

void KVRAboutViewController::viewDidLoad() {
    KVRMyBaseViewController::viewDidLoad();
    setBackgroundColor(this, Qt::white);
    auto* scroll = new AboutScrollView(this);
    // The member has the base type; the local pointer keeps the derived one, which setContent
    // below needs.
    m_scroll = scroll;
    m_scroll->setObjectName(QStringLiteral("aboutScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    setBackgroundColor(m_scroll->viewport(), Qt::white);

    const int w = width();
    auto* content = new QWidget;
    setBackgroundColor(content, Qt::white);
    auto* picture = new ImageView(content);
    picture->setObjectName(QStringLiteral("aboutPicture"));
    picture->setImageName(QStringLiteral("list_tu4"));
    picture->setGeometry(0, 0, w, kPictureH);
    auto* version = makeLabel(content, QRect(0, kPictureH + kVersionGap, w, kVersionH),
                              QStringLiteral("澜途达租赁（version for iOS:%1）").arg(AppVersion::current()), 16,
                              Colors::primaryText(), Qt::AlignCenter);
    version->setObjectName(QStringLiteral("versionLab"));
    // 150 + 15 + 20 puts the profile at 185, and with its 620 the content is 805 high.
    const int profileTop = kPictureH + kVersionGap + kVersionH;
    auto* profile = makeLabel(content, QRect(15, profileTop, w - 30, kProfileH), companyProfile(), 14,
                              QColor(142, 142, 147), Qt::AlignLeft | Qt::AlignTop);
    profile->setObjectName(QStringLiteral("profileLab"));
    profile->setWordWrap(true);
    content->resize(w, profileTop + kProfileH);
    scroll->setContent(content);
    // Gives the scroll view its place at once, now that it exists and holds its content.
    layoutSubviews();
}

void KVRAboutViewController::layoutSubviews() {
    // The scroll view is null until viewDidLoad has made it, so a layout before that does nothing.
    if (m_scroll)
        m_scroll->setGeometry(0, naviH(), width(), height() - naviH());
}

} // namespace kvr
