#include "app/RolvikFrm.h"

#include "BuildSettings.h"
#include "app/IdManagerPage.h"
#include "filter/FilterBox.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "store/AtomicFile.h"
#include "store/Error.h"
#include "viewer/ViewerPage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace
{

const char* const kTagProperty = "Tag";

QPixmap ProgramIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 6, 6);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    font.setPixelSize(size * 2 / 3);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("R"));
    return pixmap;
}

} // namespace

bool DonationPromptWanted(const QString& storedValue)
{
    return storedValue.isEmpty() || storedValue == QLatin1String("1");
}

QString ReadRegText(const Registry& registry, const QString& key, const QString& name)
{
    return registry.ReadString(key, name);
}

void CreateRegKey(Registry& registry, const QString& key, const QString& name, const QString& text)
{
    registry.WriteString(key, name, text);
}

TRolvikFrm::TRolvikFrm(const QString& appDir, const QString& programFile, const Platform& platform,
                       QWidget* parent)
    : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags()), programFile_(programFile),
      platform_(platform), paths_(appDir)
{
    setWindowTitle(QStringLiteral("Rolvik"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(943, 624);
    setWindowIcon(QIcon(ProgramIcon(32)));
    BuildHeader();
    BuildNavigation();
    BuildPages();
    BuildStatusBar();
    FormCreate();
}

void TRolvikFrm::BuildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("Header"));
    header->setGeometry(0, 0, 945, 56);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);

    icon_ = new QLabel(header);
    icon_->setObjectName(QStringLiteral("Icon"));
    icon_->setGeometry(16, 11, 32, 32);
    icon_->setPixmap(ProgramIcon(32));
    icon_->installEventFilter(this);

    auto* label20 = new QLabel(header);
    label20->setObjectName(QStringLiteral("Label20"));
    QFont nameFont(QStringLiteral("Tahoma"));
    nameFont.setBold(true);
    nameFont.setPointSize(14);
    label20->setFont(nameFont);
    label20->setGeometry(56, 6, 68, 26);

    label21_ = new QLabel(QStringLiteral(ROLVIK_VERSION_TEXT), header);
    label21_->setObjectName(QStringLiteral("Label21"));
    label21_->setGeometry(126, 11, 50, 16);
    label21_->setAlignment(Qt::AlignCenter);
    label21_->setAutoFillBackground(true);
    QPalette green = label21_->palette();
    green.setColor(QPalette::Window, QColor(0x2e, 0x7d, 0x32));
    green.setColor(QPalette::WindowText, Qt::white);
    label21_->setPalette(green);
    label21_->installEventFilter(this);

    auto* cpr = new QLabel(header);
    cpr->setObjectName(QStringLiteral("cpr"));
    cpr->setGeometry(56, 32, 400, 16);

    const struct {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {"btnHome", "Visit Homepage", QStyle::SP_DirHomeIcon},
        {"btnUpdate", "Update Checker", QStyle::SP_BrowserReload},
        {"btnAbout", "About", QStyle::SP_MessageBoxInformation},
        {"btnDonate", "Donate", QStyle::SP_DialogYesButton},
    };
    int x = 943 - 4 * 28 - 12;
    for (const auto& b : buttons) {
        auto* button = new QToolButton(header);
        button->setObjectName(QLatin1String(b.name));
        button->setToolTip(QLatin1String(b.hint));
        button->setIcon(style()->standardIcon(b.icon));
        button->setAutoRaise(true);
        button->setGeometry(x, 16, 24, 24);
        x += 28;
    }
    // The header buttons' dialogs come with the update, About and donation work.
    for (const char* name : {"btnUpdate", "btnAbout", "btnDonate"})
        header->findChild<QToolButton*>(QLatin1String(name))->setEnabled(false);
    connect(header->findChild<QToolButton*>(QStringLiteral("btnHome")), &QToolButton::clicked, this,
            [this] {
                Guarded(*platform_.dialogs,
                        [this] { platform_.shell->OpenUrl(QStringLiteral(ROLVIK_HOME_URL)); });
            });
}

void TRolvikFrm::BuildNavigation()
{
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("Navigation"));
    column->setGeometry(0, 56, 143, 547);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const struct {
        const char* name;
        const char* caption;
        int tag;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {"spdSupport", "Support Us! ", 0, QStyle::SP_DialogHelpButton},
        {"spd1", "ID Manager", 1, QStyle::SP_FileDialogDetailedView},
        {"spd2", "ID Viewer", 2, QStyle::SP_FileDialogListView},
        {"spdICC", "ID Card Creator", 3, QStyle::SP_FileIcon},
        {"sbMore", "MORE Software ", 11, QStyle::SP_ComputerIcon},
    };
    int y = 8;
    for (const auto& b : buttons) {
        auto* button = new QToolButton(column);
        button->setObjectName(QLatin1String(b.name));
        button->setText(QLatin1String(b.caption));
        button->setProperty(kTagProperty, b.tag);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(style()->standardIcon(b.icon));
        button->setIconSize(QSize(32, 32));
        button->setGeometry(8, y, 127, 64);
        y += 70;
        group->addButton(button);
        connect(button, &QToolButton::clicked, this, [this, button] { MenuSelect(button); });
    }
    spdSupport_ = column->findChild<QToolButton*>(QStringLiteral("spdSupport"));
    auto* more = column->findChild<QToolButton*>(QStringLiteral("sbMore"));
    QFont bold = more->font();
    bold.setBold(true);
    bold.setItalic(true);
    more->setFont(bold);
    auto* icc = column->findChild<QToolButton*>(QStringLiteral("spdICC"));
    icc->setEnabled(false);
    icc->setToolTip(QStringLiteral("COMING SOON"));
    column->findChild<QToolButton*>(QStringLiteral("spd1"))->setChecked(true);
}

void TRolvikFrm::BuildPages()
{
    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName(QStringLiteral("PageControl1"));
    pageControl_->setGeometry(144, 56, 799, 546);
    pageControl_->tabBar()->hide();
    pageControl_->setDocumentMode(true);

    manager_ = new IdManagerPage(paths_, platform_);
    manager_->setObjectName(QStringLiteral("TabSheet1"));
    viewer_ = new ViewerPage;
    viewer_->setObjectName(QStringLiteral("TabSheet2"));
    pageControl_->addTab(manager_, QStringLiteral("ID Manager"));
    pageControl_->addTab(viewer_, QStringLiteral("ID Viewer"));
    const struct {
        const char* name;
        const char* caption;
    } others[] = {{"shtICC", "ID Card Creator"},
                  {"SupportSht", "Support Us!"},
                  {"shtMore", "More Software"},
                  {"shtContrib", "Contributor"}};
    for (const auto& page : others) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QLatin1String(page.name));
        pageControl_->addTab(sheet, QLatin1String(page.caption));
    }
    connect(manager_, &IdManagerPage::autoFilterRequested, this, &TRolvikFrm::AutoFilter);
    connect(viewer_, &ViewerPage::refreshRequested, this, &TRolvikFrm::RefreshViewer);
}

void TRolvikFrm::BuildStatusBar()
{
    sb_ = new QStatusBar(this);
    sb_->setObjectName(QStringLiteral("SB"));
    sb_->setSizeGripEnabled(false);
    sb_->setGeometry(0, 602, 943, 22);
    const struct {
        const char* name;
        int width;
        QString text;
    } panels[] = {{"Panel0", 140, QStringLiteral("Memory Usage : 100%")},
                  {"Panel1", 90, QStringLiteral("Power : 100%")},
                  {"Panel2", 450, QStringLiteral("System Uptime : -")},
                  {"Panel3", 50, QStringLiteral(ROLVIK_HOME_URL)}};
    for (const auto& panel : panels) {
        auto* label = new QLabel(panel.text, sb_);
        label->setObjectName(QLatin1String(panel.name));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(panel.width);
        sb_->addWidget(label, panel.width == 50 ? 1 : 0);
    }
}

void TRolvikFrm::FormCreate()
{
    spdSupport_->setToolTip(QStringLiteral("We need your Support to\n         \"Stay Alive\""));
    pageControl_->tabBar()->hide();
    pageControl_->setCurrentWidget(manager_);

    Guarded(*platform_.dialogs, [this] {
        CreateRegKey(*platform_.registry, kRegKey, kProductKey,
                     QDir::toNativeSeparators(programFile_));
    });

    Guarded(*platform_.dialogs, [this] {
        RemoveLeftovers();
        if (QFileInfo(paths_.AppDir() + QStringLiteral("Rolvik.dat")).isFile())
            MoveLegacyData();
        manager_->ReadCategory();
        RefreshViewer();
        if (manager_->GroupList()->count() > 0)
            manager_->GroupList()->setCurrentIndex(0);
        manager_->ReadMyID();
    });
    // Photos are recognised by their content, whatever their extension says.

    findChild<QLabel*>(QStringLiteral("Label20"))->setText(QStringLiteral("Rolvik"));
    findChild<QLabel*>(QStringLiteral("cpr"))->setText(QStringLiteral(ROLVIK_MAKER_NOTICE));

    QString support;
    Guarded(*platform_.dialogs, [this, &support] {
        support = ReadRegText(*platform_.registry, kRegSupportKey, kProductKey);
    });
    if (DonationPromptWanted(support))
        ShowDonationPrompt();
}

void TRolvikFrm::RemoveLeftovers()
{
    // Temporary files of writes that a crash or a kill cut short.
    if (QFileInfo(paths_.MyIdFolder()).isDir())
        AtomicFile::RemoveLeftovers(paths_.MyIdFolder());
    const QDir photos(paths_.PhotosFolder());
    if (!photos.exists())
        return;
    for (const QString& folder : photos.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        AtomicFile::RemoveLeftovers(photos.filePath(folder));
}

void TRolvikFrm::MoveLegacyData()
{
    // Earlier versions kept one data file beside the program and photos directly in Photos/.
    manager_->CheckMyID();
    QDir app(paths_.AppDir());
    // A plain rename: when MyID/Rolvik.dat exists the legacy file stays, for the next start.
    if (!FileNames::Exists(paths_.MyIdFolder(), QStringLiteral("Rolvik.dat")))
        app.rename(QStringLiteral("Rolvik.dat"), QStringLiteral("MyID/Rolvik.dat"));
    app.mkpath(QStringLiteral("Photos/Rolvik"));
    QDir photos(paths_.PhotosFolder());
    const QStringList jpgs =
        photos.entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden);
    for (const QString& name : jpgs)
        if (!FileNames::Exists(photos.filePath(QStringLiteral("Rolvik")), name))
            photos.rename(name, QStringLiteral("Rolvik/") + name);
}

void TRolvikFrm::RefreshViewer()
{
    QStringList groups;
    const QComboBox* list = manager_->GroupList();
    for (int i = 0; i < list->count(); ++i)
        groups << list->itemText(i);
    viewer_->SetGroups(groups);
}

void TRolvikFrm::ShowDonationPrompt()
{
    // The prompt dialog itself comes with the support pages; this is where start-up shows it.
    ++donationPromptsShown_;
}

void TRolvikFrm::AutoFilter()
{
    if (manager_->Filter()->AutoFilterTicked())
        manager_->SFClick();
}

void TRolvikFrm::FormActivate()
{
    // The "More Software" list is rebuilt here once that page exists.
    emit activated();
}

void TRolvikFrm::MenuSelect(QToolButton* sender)
{
    pageControl_->tabBar()->hide();
    static const QHash<int, const char*> pages = {
        {0, "SupportSht"}, {1, "TabSheet1"}, {2, "TabSheet2"}, {3, "shtICC"}, {11, "shtMore"}};
    const auto it = pages.constFind(sender->property(kTagProperty).toInt());
    if (it == pages.constEnd())
        return;
    if (auto* page = pageControl_->findChild<QWidget*>(QLatin1String(it.value())))
        pageControl_->setCurrentWidget(page);
}

void TRolvikFrm::IconDblClick()
{
    auto* second = new TRolvikFrm(paths_.AppDir(), programFile_, platform_, this);
    second->setAttribute(Qt::WA_DeleteOnClose);
    second->setAttribute(Qt::WA_QuitOnClose, false);
    second->show();
}

void TRolvikFrm::Label21DblClick()
{
    Guarded(*platform_.dialogs, [this] { platform_.shell->OpenFolder(paths_.AppDir()); });
}

bool TRolvikFrm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

bool TRolvikFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == icon_) {
            IconDblClick();
            return true;
        }
        if (watched == label21_) {
            Label21DblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
