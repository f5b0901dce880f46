/*
 * Shows the running version beside the newest one a server reports, and opens the download page on
 * request. Choosing a server only sets the address; the check button then downloads a small INI
 * answer to a temporary folder, reads the version for this product from it and compares the two
 * label texts. The outcome and the download link both live on the result label, the link as a
 * property, which is where the click handler finds it. The caller has to put the running version
 * into the label that Current returns before a check, as the comparison reads it from there.
 */
#include "update/UpdateChecker.h"

#include "core/Error.h"
#include "core/IniFile.h"
#include "platform/Dialogs.h"
#include "platform/Network.h"
#include "platform/Shell.h"
#include "rules/Version.h"
#include "widgets/FontScale.h"
#include "widgets/Named.h"
#include "widgets/Surface.h"

#include <QButtonGroup>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

const char* const kHelpKeyword = "HelpKeyword";
const QString kFailed = QStringLiteral(
    "Update Check failed!\r\rPlease check your Internet Connection or Choose another Server!");

// A panel with a coloured header over a version label.
QLabel* VersionPanel(QWidget* parent, const char* header, const char* name, int x,
                     QLabel** headerLabel)
{
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(x, 10, 150, 64);
    auto* head = new QLabel(QLatin1String(header), panel);
    head->setGeometry(1, 1, 148, 20);
    head->setAlignment(Qt::AlignCenter);
    // A label does not fill its own background by default; with this on, the header can carry a
    // colour of its own.
    head->setAutoFillBackground(true);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    *headerLabel = head;
    auto* value = Named(new QLabel(QStringLiteral("-"), panel), name);
    value->setGeometry(1, 24, 148, 36);
    value->setAlignment(Qt::AlignCenter);
    QFont big = value->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    value->setFont(big);
    return value;
}

} // namespace

TfrmUCheck::TfrmUCheck(const Platform& platform, const QStringList& servers, QWidget* parent)
    : QDialog(parent), platform_(platform), servers_(servers)
{
    setWindowTitle(QStringLiteral("Update Checker"));
    setFixedSize(330, 214);
    lblCurrent_ = VersionPanel(this, "CURRENT VERSION", "lblCurrent", 10, &currentHeader_);
    lblLatest_ = VersionPanel(this, "LATEST VERSION", "lblLatest", 170, &latestHeader_);

    auto* box = new QGroupBox(QStringLiteral(" Server "), this);
    box->setGeometry(10, 82, 150, 56);
    serverGroup_ = new QButtonGroup(this);
    serverGroup_->setExclusive(true);
    const char* names[] = {"srv1", "srv2", "srv4"};
    for (int i = 0; i < 3; ++i) {
        auto* button = Named(new QToolButton(box), names[i]);
        button->setText(QString::number(i + 1));
        button->setCheckable(true);
        button->setGeometry(10 + i * 45, 22, 40, 26);
        // value() gives an empty string when the list has fewer than three addresses, so a short
        // list does not fail here.
        const QString address = servers_.value(i);
        button->setProperty(kHelpKeyword, address);
        // Only the button at index 1, captioned 2, can be used. It is also the one checked at the
        // start, which has to agree with the address FormCreate picks.
        const bool dead = i != 1;
        button->setToolTip(QStringLiteral("Server %1 : %2%3")
                               .arg(i + 1)
                               .arg(address, dead ? QStringLiteral(" (DEAD)") : QString()));
        button->setEnabled(!dead);
        button->setChecked(i == 1);
        serverGroup_->addButton(button);
        connect(button, &QToolButton::clicked, this, [this, button] {
            Guarded(*platform_.dialogs, [this, button] { ServerSelect(button); });
        });
    }

    bitBtn1_ = Named(new QPushButton(QStringLiteral("Check for Update"), this), "BitBtn1");
    bitBtn1_->setGeometry(170, 90, 150, 44);
    connect(bitBtn1_, &QPushButton::clicked, this,
            [this] { Guarded(*platform_.dialogs, [this] { BitBtn1Click(); }); });

    lblRes_ = Named(new QLabel(this), "lblRes");
    lblRes_->setGeometry(10, 150, 310, 50);
    lblRes_->setAlignment(Qt::AlignCenter);
    lblRes_->setWordWrap(true);
    lblRes_->setProperty(kHelpKeyword, QString());
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release on it.
    lblRes_->installEventFilter(this);
    lblRes_->hide();
    FormCreate();
    // Comes last, when all the child widgets exist and have their design geometry.
    ScaleToOwnFont(this);
}

// Defined here because the header only forward-declares QTemporaryDir, and unique_ptr needs the
// complete type to delete it. Deleting it also removes the folder with the last answer.
TfrmUCheck::~TfrmUCheck() = default;

void TfrmUCheck::FormCreate()
{
    // Index 1 is the second server, the one whose button starts out checked.
    updateUrl_ = servers_.value(1) + QStringLiteral("/update.php");
}

void TfrmUCheck::SetHeaderColour(const QColor& colour)
{
    for (QLabel* head : {currentHeader_, latestHeader_})
        ColourSurface(head, colour);
}

void TfrmUCheck::ServerSelect(QToolButton* sender)
{
    updateUrl_ = sender->property(kHelpKeyword).toString() + QStringLiteral("/update.php");
}

void TfrmUCheck::FormKeyPress(int key)
{
    if (key == Qt::Key_Escape)
        reject();
}

void TfrmUCheck::keyPressEvent(QKeyEvent* event)
{
    FormKeyPress(event->key());
    // Escape has already closed the dialog through FormKeyPress; passing it on would make QDialog
    // reject a second time. Other keys still get the usual dialog handling.
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

bool TfrmUCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblRes_ && event->type() == QEvent::MouseButtonRelease) {
        Guarded(*platform_.dialogs, [this] { lblResClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmUCheck::ShowFailureState()
{
    lblRes_->setText(QStringLiteral("Update Check failed!"));
    // Without a link a click on the label does nothing, so a link from an earlier successful check
    // cannot be opened after a failed one.
    lblRes_->setProperty(kHelpKeyword, QString());
    lblLatest_->setText(QStringLiteral("-"));
    lblRes_->setStyleSheet(QStringLiteral("color: red;"));
    lblRes_->setCursor(Qt::ArrowCursor);
    lblRes_->show();
}

QString TfrmUCheck::AnswerFile()
{
    // The folder is made at the first check and kept for later ones, so the answer has the same
    // path each time. QTemporaryDir replaces the six X with random characters.
    if (!answerFolder_) {
        answerFolder_ =
            std::make_unique<QTemporaryDir>(TempFolder() + QStringLiteral("rolvik-update-XXXXXX"));
        if (!answerFolder_->isValid())
            throw RolvikError(QStringLiteral("Cannot make a folder for the answer in \"%1\": %2.")
                                  .arg(TempFolder(), answerFolder_->errorString()));
    }
    return answerFolder_->filePath(QStringLiteral("update.ini"));
}

void TfrmUCheck::BitBtn1Click()
{
    if (!platform_.network->Connected()) {
        ShowFailureState();
        platform_.dialogs->Error(QStringLiteral("You're not Connected to Internet!"));
        return;
    }
    QString answer;
    try {
        // Inside the try block because making the folder can throw as well; answer then stays
        // empty, which the reading below allows for.
        answer = AnswerFile();
        // An old answer is never read.
        QFile::remove(answer);
        platform_.network->DownloadToFile(updateUrl_, answer);
    } catch (const std::exception&) {
        ShowFailureState();
        platform_.dialogs->Message(kFailed);
    }
    // Keeps the low byte of the Tag property: 258 becomes 2, and a Tag that was never set becomes
    // 0. The number names the section of the answer that belongs to this product.
    const int productNumber = property("Tag").toInt() & 0xFF;
    const QString latest =
        answer.isEmpty()
            ? QStringLiteral("-")
            : IniFile(answer).ReadString(QString::number(productNumber), QStringLiteral("Version"),
                                         QStringLiteral("-"));
    lblLatest_->setText(latest);
    if (IsNewerVersion(lblCurrent_->text(), lblLatest_->text())) {
        lblRes_->setText(QStringLiteral("NEW Updates Available, Click here to Download!"));
        // Kept on the label for lblResClick. The link comes from the same section as the version,
        // and is empty if the answer has none.
        lblRes_->setProperty(kHelpKeyword,
                             IniFile(answer).ReadString(QString::number(productNumber),
                                                        QStringLiteral("DLink"), QString()));
        lblRes_->setStyleSheet(QStringLiteral("color: green;"));
        lblRes_->setCursor(Qt::PointingHandCursor);
    } else {
        lblRes_->setText(QStringLiteral("NO Updates Available"));
        lblRes_->setProperty(kHelpKeyword, QString());
        lblRes_->setStyleSheet(QStringLiteral("color: blue;"));
        lblRes_->setCursor(Qt::ArrowCursor);
    }
    lblRes_->show();
    // A dash means that no version could be read, so the "NO Updates" result set just above is
    // replaced by the failure state.
    if (lblLatest_->text() == QLatin1String("-")) {
        ShowFailureState();
        platform_.dialogs->Error(kFailed);
    }
}

void TfrmUCheck::lblResClick()
{
    const QString link = lblRes_->property(kHelpKeyword).toString();
    const QString scheme = QUrl(link).scheme().toLower();
    if (!link.isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        platform_.shell->OpenUrl(link);
}
