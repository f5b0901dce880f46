/*
 * Shows the groups as a check list and hands back the ticked ones through Chosen. The constructor
 * lays the dialog out at its design size, sets up the anchors, scales it to the font and then
 * notes the resulting width, below which SetTitle does not go. Callers may call Tick and SetTitle
 * before showing the dialog and read Chosen after it was accepted.
 */
#include "dialogs/AddToGroups.h"

#include "platform/TitleWidth.h"
#include "widgets/Anchors.h"
#include "widgets/CheckList.h"
#include "widgets/FontScale.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

TfrmACM::TfrmACM(const QStringList& groups, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add to..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(240, 300);
    auto* label = new QLabel(QStringLiteral("Category :"), this);
    label->setGeometry(10, 8, 220, 18);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("List"));
    list_->setAccessibleName(QStringLiteral("Category"));
    list_->setGeometry(10, 28, 220, 226);
    for (const QString& group : groups)
        AddChecked(list_, group, false);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("Button1"));
    ok_->setGeometry(70, 262, 76, 28);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Button2"));
    cancel_->setGeometry(154, 262, 76, 28);
    auto* ok = ok_;
    auto* cancel = cancel_;
    connect(ok, &QPushButton::clicked, this, &TfrmACM::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &TfrmACM::Button2Click);
    // A wider chooser (SetTitle) widens the list; the buttons keep to the right edge.
    auto* anchors = new Anchors(this, size());
    anchors->Add(list_, Anchors::Left | Anchors::Top | Anchors::Right);
    anchors->Add(ok_, Anchors::Top | Anchors::Right);
    anchors->Add(cancel_, Anchors::Top | Anchors::Right);
    ScaleToOwnFont(this);
    // Taken after scaling, so that SetTitle compares two widths in scaled pixels.
    designWidth_ = width();
}

void TfrmACM::Button1Click()
{
    // Stored before accept, so the choice is ready when the dialog reports its result.
    chosen_ = Checked(list_);
    accept();
}

void TfrmACM::Button2Click()
{
    chosen_.clear();
    reject();
}

void TfrmACM::Tick(const QString& group)
{
    Check(list_, group);
}

void TfrmACM::SetTitle(const QString& title)
{
    setWindowTitle(title);
    // Measured against the design width, not the current one, so a shorter title after a long one
    // narrows the dialog again.
    setFixedWidth(std::max(designWidth_, WidthForTitle(*this)));
}
