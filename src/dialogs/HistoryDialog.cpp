/*
 * Shows the changes kept for a group and puts the group, or one record of it, back to its state
 * before a chosen change. Filling runs downwards: ReadGroups calls GroupChosen, then ReadChanges,
 * ChangeChosen and RecordChosen, and each refill blocks its widget's signals so that the next step
 * runs once, by a direct call. The list shows entries_ in reverse, so a row finds its entry by the
 * sequence number it carries. After a restore, Took notes the outcome and runs the whole chain
 * again.
 */
#include "dialogs/HistoryDialog.h"

#include "book/RecordTexts.h"
#include "core/Error.h"
#include "core/IniData.h"
#include "core/IniFile.h"
#include "core/TextCodec.h"
#include "interchange/CardExtras.h"
#include "photo/PhotoDecoder.h"
#include "platform/Dialogs.h"
#include "rules/PreviewCard.h"
#include "widgets/Guard.h"
#include "widgets/Named.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace
{

// A record as it was, in the words of the editor's preview ("Gender: Female", the month's name)
// rather than its keys ("Gen=2", "Month=10").
QString AsTheEditorShowsIt(const QByteArray& section)
{
    // The kept text is one section, parsed as a small file of its own, so the record sits at index
    // 0.
    const IniSnapshot file(Ini::Parse(FileSystem::Buffer(section)));
    // Text in which no section is found cannot be read as a record and is shown as it stands.
    if (file.SectionCount() == 0)
        return TextCodec::Decode(section.constData(), section.size());
    const ContactRecord r = ReadRecord(file, 0);
    // The numbers come from stored text and may be out of range: with three items, -1 and 3 both
    // give an empty string instead of a bad access.
    const auto item = [](const QStringList& items, int i) {
        return i >= 0 && i < items.size() ? items[i] : QString();
    };
    const int month = r.Number(Field::Month);
    // The stored month is used directly as an index into MonthNames(), while ZodiacSign gets it
    // one higher: a stored 10 goes in as 11.
    PreviewInputs in{r,
                     item(GenderNames(), r.Number(Field::Gen)),
                     item(DayItems(month), r.Number(Field::Date)),
                     item(MonthNames(), month),
                     ZodiacSign(r.Number(Field::Date), month + 1),
                     item(BloodGroupNames(), r.Number(Field::BG)),
                     {}};
    for (const CardExtras::Item& extra : CardExtras::Of(r))
        in.more.emplace_back(extra.label, extra.value);
    // Lines must end in '\n' here, because AlignTabs splits the box's text on it.
    return StripAccelerators(PreviewCard(in)).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The preview lines up its colons with tabs after each caption, as the editor's preview does:
// the tab stop is made the narrowest at which every caption's tabs reach the same stop in this
// box's font (the default stop puts them at three different places).
void AlignTabs(QPlainTextEdit* box)
{
    const QFontMetricsF metrics(box->font());
    std::vector<std::pair<qreal, int>> captions; // width before the tabs, and their number
    for (const QString& line : box->toPlainText().split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        // Counts the whole run of tabs after the caption, since captions of different widths can
        // carry different numbers of tabs.
        qsizetype end = tab;
        while (end < line.size() && line[end] == QLatin1Char('\t'))
            ++end;
        captions.emplace_back(metrics.horizontalAdvance(line.left(tab)), int(end - tab));
    }
    // Tries the distances from 8 to 599 in rising order and takes the first that fits. If none
    // does, or no line has a tab, the box keeps its present stop.
    for (int distance = 8; distance < 600 && !captions.empty(); ++distance) {
        // Gives the number of the stop a caption's last tab reaches: the stops its text has
        // already passed, plus one for each tab. Take widths 30 with two tabs and 50 with one. At
        // distance 12 they reach stops 2+2=4 and 4+1=5, which differ; at 13 they reach 2+2=4 and
        // 3+1=4, so 13 is used.
        const auto stop = [distance](const std::pair<qreal, int>& c) {
            return int((c.first + 1) / distance) + c.second;
        };
        if (std::all_of(captions.cbegin(), captions.cend(),
                        [&](const auto& c) { return stop(c) == stop(captions.front()); })) {
            box->setTabStopDistance(distance);
            return;
        }
    }
}

// Used for both the list and the restore question, so the user can match the two by the same local
// time.
QString When(const History::Entry& e)
{
    return e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The entry's own record names come first. Without them the section names are used, up to three;
// four sections become "4 records", and an entry with neither gives an empty text.
QString RecordsOf(const History::Entry& e)
{
    if (!e.records.isEmpty())
        return e.records.join(QStringLiteral(", "));
    if (e.sections.size() > 3)
        return QStringLiteral("%1 records").arg(e.sections.size());
    QStringList names;
    for (const History::SectionWas& s : e.sections)
        names << s.name;
    return names.join(QStringLiteral(", "));
}

// A caption with its accelerator, and the control it names taking the rest of the row.
QHBoxLayout* LabelledRow(const QString& caption, QWidget* control)
{
    // The buddy makes the caption's accelerator move the focus to the control. The label takes the
    // control's parent, so the control must already have one.
    auto* label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(control, 1);
    return row;
}

} // namespace

HistoryDialog::HistoryDialog(const DataPaths& paths, const Platform& platform, const QString& group,
                             QWidget* parent)
    : QDialog(parent), paths_(paths), platform_(platform), group_(group)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("History"));
    resize(760, 540);

    cmbGroup_ = Named(new QComboBox(this), "cmbHistoryGroup");

    lstChanges_ = Named(new QTreeWidget(this), "lstChanges");
    lstChanges_->setHeaderLabels(
        {QStringLiteral("When"), QStringLiteral("Change"), QStringLiteral("Records")});
    lstChanges_->setRootIsDecorated(false);
    lstChanges_->setAllColumnsShowFocus(true);
    lstChanges_->header()->resizeSection(0, 140);
    lstChanges_->header()->resizeSection(1, 360);

    cmbRecord_ = Named(new QComboBox(this), "cmbHistoryRecord");

    txtPreview_ = Named(new QPlainTextEdit(this), "txtHistoryPreview");
    txtPreview_->setReadOnly(true);
    imgPreview_ = Named(new QLabel(this), "imgHistoryPreview");
    imgPreview_->setFixedSize(Photos::kFrameSize, Photos::kFrameSize);
    imgPreview_->setAlignment(Qt::AlignCenter);
    imgPreview_->setFrameShape(QFrame::StyledPanel);
    auto* preview = new QHBoxLayout;
    preview->addWidget(txtPreview_, 1);
    preview->addWidget(imgPreview_, 0, Qt::AlignTop);

    lblStatus_ = Named(new QLabel(this), "lblHistoryStatus");
    lblStatus_->setWordWrap(true);

    btnRestoreGroup_ =
        Named(new QPushButton(QStringLiteral("Restore &Group to Before This Change"), this),
              "btnRestoreGroup");
    btnRestoreRecord_ =
        Named(new QPushButton(QStringLiteral("Restore &Record"), this), "btnRestoreRecord");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(btnRestoreGroup_, QDialogButtonBox::ActionRole);
    buttons->addButton(btnRestoreRecord_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(LabelledRow(QStringLiteral("&Group :"), cmbGroup_));
    layout->addWidget(lstChanges_, 3);
    layout->addLayout(LabelledRow(QStringLiteral("&Record before this change :"), cmbRecord_));
    layout->addLayout(preview, 2);
    layout->addWidget(lblStatus_);
    layout->addWidget(buttons);

    // `activated` comes only from the user's own choice, whereas the two current-changed signals
    // below also fire when code fills the widgets; that is why the refills block them.
    connect(cmbGroup_, &QComboBox::activated, this, [this] { Run(&HistoryDialog::GroupChosen); });
    connect(lstChanges_, &QTreeWidget::currentItemChanged, this,
            [this] { Run(&HistoryDialog::ChangeChosen); });
    connect(cmbRecord_, &QComboBox::currentIndexChanged, this,
            [this] { Run(&HistoryDialog::RecordChosen); });
    connect(btnRestoreGroup_, &QPushButton::clicked, this,
            [this] { Run(&HistoryDialog::RestoreGroupClick); });
    connect(btnRestoreRecord_, &QPushButton::clicked, this,
            [this] { Run(&HistoryDialog::RestoreRecordClick); });

    // The first fill also goes through Run, so a history that cannot be read is reported in a
    // dialog and the window still opens.
    Run(&HistoryDialog::ReadGroups);
}

// The widgets' handlers are called through here, which lets them throw freely: the error is dealt
// with before it can reach Qt's event loop.
void HistoryDialog::Run(void (HistoryDialog::*handler)())
{
    RunGuarded(*platform_.dialogs, this, handler);
}

// Every group there is, and every removed group whose history is kept.
void HistoryDialog::ReadGroups()
{
    // Live groups come first, then the groups known only from their history. Names are compared
    // without case, so a group is not listed twice because its spelling differs.
    QStringList live;
    ListGroupNames(paths_.MyIdFolder(), QStringLiteral("*.dat"), live);
    QStringList names = live;
    for (const QString& name : History::GroupsWithHistory(paths_))
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    SortNames(names);
    const QSignalBlocker block(cmbGroup_);
    cmbGroup_->clear();
    // The visible text may end in " (removed)", so the bare name is kept as item data; code that
    // needs the group must read the data, not the text.
    for (const QString& name : names)
        cmbGroup_->addItem(
            live.contains(name, Qt::CaseInsensitive) ? name : name + QStringLiteral(" (removed)"),
            name);
    // Selects the group held in group_ again, or the first one when it is no longer listed. With
    // an empty box nothing becomes current, and GroupChosen then sets group_ to an empty string.
    int at = -1;
    for (int i = 0; i < cmbGroup_->count(); ++i)
        if (cmbGroup_->itemData(i).toString().compare(group_, Qt::CaseInsensitive) == 0)
            at = i;
    cmbGroup_->setCurrentIndex(at >= 0 ? at : 0);
    GroupChosen();
}

void HistoryDialog::GroupChosen()
{
    group_ = cmbGroup_->currentData().toString();
    ReadChanges();
}

void HistoryDialog::ReadChanges()
{
    // An empty group_ means there is no group to show, so the log is not read and the count of
    // damaged entries stays 0.
    int damaged = 0;
    entries_ =
        group_.isEmpty() ? std::vector<History::Entry>() : History::Read(paths_, group_, &damaged);
    // What cannot be read is not listed, and said; the next change sets the log aside whole.
    const QString unread =
        damaged == 0   ? QString()
        : damaged == 1 ? QStringLiteral("One of this group's changes could not be read: it is "
                                        "not listed.")
                       : QStringLiteral("%1 of this group's changes could not be read: they are "
                                        "not listed.")
                             .arg(damaged);
    // After a restore, its message stays in front and a note on unreadable changes follows it
    // after a space. done_ is not cleared here, so the message survives switching to another
    // group.
    lblStatus_->setText(done_.isEmpty()    ? unread
                        : unread.isEmpty() ? done_
                                           : done_ + QLatin1Char(' ') + unread);
    const QSignalBlocker block(lstChanges_);
    lstChanges_->clear();
    // Walks the entries backwards to put the newest on top, and stores the sequence number because
    // row and index no longer agree: of three entries, row 0 is index 2.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        auto* item = new QTreeWidgetItem({When(*it), it->what, RecordsOf(*it)});
        item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(it->seq));
        lstChanges_->addTopLevelItem(item);
    }
    if (lstChanges_->topLevelItemCount() > 0)
        lstChanges_->setCurrentItem(lstChanges_->topLevelItem(0));
    // Called directly because the signals are blocked, and also for an empty list, where it
    // disables the restore buttons and clears the preview.
    ChangeChosen();
}

// The pointer leads into entries_ and is dead once ReadChanges assigns it again, so it must not be
// held across a refill. Returns null when no row is current.
const History::Entry* HistoryDialog::Chosen() const
{
    const QTreeWidgetItem* item = lstChanges_->currentItem();
    if (!item)
        return nullptr;
    const quint64 seq = item->data(0, Qt::UserRole).toULongLong();
    for (const History::Entry& e : entries_)
        if (e.seq == seq)
            return &e;
    return nullptr;
}

void HistoryDialog::ChangeChosen()
{
    const History::Entry* e = Chosen();
    // Joins the names from the sections and from the photos, ignoring case, so that a change which
    // touched only a record's photo can still be previewed and restored.
    QStringList records;
    if (e) {
        for (const History::SectionWas& s : e->sections)
            if (!records.contains(s.name, Qt::CaseInsensitive))
                records << s.name;
        for (const History::PhotoWas& p : e->photos)
            if (!records.contains(p.record, Qt::CaseInsensitive))
                records << p.record;
    }
    {
        // Clearing and filling would each trigger RecordChosen on a half-filled box. The block
        // ends with this scope, before the one direct call below.
        const QSignalBlocker block(cmbRecord_);
        cmbRecord_->clear();
        cmbRecord_->addItems(records);
    }
    btnRestoreGroup_->setEnabled(e != nullptr);
    // A change that names no records can still be undone for the group as a whole.
    btnRestoreRecord_->setEnabled(e != nullptr && !records.isEmpty());
    RecordChosen();
}

void HistoryDialog::RecordChosen()
{
    const History::Entry* e = Chosen();
    const QString record = cmbRecord_->currentText();
    imgPreview_->clear();
    if (!e) {
        txtPreview_->setPlainText(QStringLiteral("No change of this group is kept."));
        return;
    }
    // There is no record to preview here, so a change to the group itself gets a sentence on what
    // is kept, and other entries an empty box.
    if (record.isEmpty()) {
        txtPreview_->setPlainText(History::IsGroupChange(*e) && !e->groupFile.isEmpty()
                                      ? QStringLiteral("The group's file and its photos are kept: "
                                                       "restoring brings them back.")
                                      : QString());
        return;
    }
    // Takes the whole list of entries as well as the chosen number. An empty text in the result
    // means that the record did not exist at that moment.
    const History::RecordState state =
        History::RecordBefore(paths_, group_, entries_, e->seq, record);
    txtPreview_->setPlainText(
        state.text.isEmpty() ? QStringLiteral("%1 did not exist before this change.").arg(record)
                             : AsTheEditorShowsIt(state.text));
    // Has to follow setPlainText, because it measures the captions that are now in the box.
    AlignTabs(txtPreview_);
    if (!state.photo.isEmpty()) {
        // A photo that cannot be decoded is replaced by a word, so the record's text stays
        // readable without an error dialog.
        try {
            imgPreview_->setPixmap(QPixmap::fromImage(Photos::Load(state.photo).picture));
        } catch (const RolvikError&) {
            imgPreview_->setText(QStringLiteral("(photo)"));
        }
    } else {
        imgPreview_->setText(QStringLiteral("No photo"));
    }
}

// Follows every restore. The outcome names the group to show from now on, which need not be the
// one asked for, and group_ must hold it before ReadGroups selects by it. Likewise done_ must be
// set first, because ReadChanges builds the status line from it.
void HistoryDialog::Took(const History::Outcome& outcome)
{
    changed_ = true;
    done_ = outcome.text.isEmpty() ? QStringLiteral("Nothing to restore") : outcome.text;
    group_ = outcome.group;
    lblStatus_->setText(done_);
    ReadGroups();
}

void HistoryDialog::RestoreGroupClick()
{
    const History::Entry* e = Chosen();
    if (!e)
        return;
    // All three texts go into one arg call, so a "%2" inside a group's name is not mistaken for a
    // placeholder.
    if (!platform_.dialogs->ConfirmYesNo(
            QStringLiteral("Put the group \"%1\" back as it was before \"%2\" (%3)? What changed "
                           "since stays in its history.")
                .arg(group_, e->what, When(*e))))
        return;
    // The restore finishes before Took starts, so `e` is no longer needed when the refill replaces
    // entries_.
    Took(History::RestoreGroup(paths_, group_, e->seq));
}

// Unlike the group's restore, this one runs without a question. It needs both a change and a
// record, and does nothing if either is missing.
void HistoryDialog::RestoreRecordClick()
{
    const History::Entry* e = Chosen();
    const QString record = cmbRecord_->currentText();
    if (!e || record.isEmpty())
        return;
    Took(History::RestoreRecord(paths_, group_, e->seq, record));
}
