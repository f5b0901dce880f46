/*
 * Finds sets of records that look like one person and merges a chosen set into one record.
 * FindAgain fills candidates_ and the tree in the same order, so a top-level row's position is the
 * index MergeClick uses. MergeClick reads the members from disk again, lets MergeDialog collect
 * the choices, passes the outcome to the merge_ callback and then searches again, because the
 * merge has made the old candidates stale. In MergeDialog, fixed_ and choice_ together give a
 * field the index of the source whose value is kept.
 */
#include "dialogs/DuplicatesDialog.h"

#include "book/Photo.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "platform/Dialogs.h"
#include "widgets/BackgroundWork.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// Drops the accelerator mark and outer spaces from the editor's caption, so "&Name " becomes
// "Name"; the merge form adds its own colon.
QString Caption(Field field)
{
    QString caption = QLatin1String(Info(field).editor.text);
    return caption.remove(QLatin1Char('&')).trimmed();
}

// Reads the members from their group files as they are now, not as the search saw them. One
// vanished record throws and so stops the whole merge before its window opens. The result keeps
// the order of `members`, and the source indexes used later in the merge count in that order.
std::vector<RecordMerge::Source> ReadSources(const DataPaths& paths,
                                             const std::vector<Duplicates::Member>& members)
{
    std::vector<RecordMerge::Source> out;
    for (const Duplicates::Member& m : members) {
        // The lookup and the read use one snapshot, so `at` still fits the data it indexes if the
        // file is written in between.
        const IniSnapshot file = IniFile(paths.GroupFile(m.group)).Snapshot();
        const int at = file.IndexOf(m.record);
        if (at < 0)
            throw RolvikError(QStringLiteral("\"%1\" is no longer in the group \"%2\": find the "
                                             "duplicates again.")
                                  .arg(m.record, m.group));
        // Stays empty when the record has no photo file; MergeDialog::Photo skips empty ones.
        QByteArray photo;
        if (const auto path = paths.ExistingPhotoFile(m.group, m.record))
            photo = Photos::ReadFile(*path);
        out.push_back({m.group, m.record, ReadRecord(file, at), photo});
    }
    return out;
}

} // namespace

DuplicatesDialog::DuplicatesDialog(const DataPaths& paths, const Platform& platform,
                                   QStringList groups, QStringList allGroups, MergeFn merge,
                                   QWidget* parent)
    : QDialog(parent), paths_(paths), platform_(platform), groups_(std::move(groups)),
      allGroups_(std::move(allGroups)), merge_(std::move(merge))
{
    setWindowTitle(QStringLiteral("Find Duplicates"));
    resize(720, 460);
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lblSummary"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("lstCandidates"));
    list_->setHeaderLabels({QStringLiteral("Records"), QStringLiteral("Match"),
                            QStringLiteral("Why"), QStringLiteral("Clashes")});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    merge_button_ = new QPushButton(QStringLiteral("&Merge..."), this);
    merge_button_->setObjectName(QStringLiteral("btnMerge"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(merge_button_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // ReadSources throws for a vanished record, and an exception must not escape into Qt's event
    // loop, so the click runs inside Guarded.
    connect(merge_button_, &QPushButton::clicked, this,
            [this] { Guarded(*platform_.dialogs, [this] { MergeClick(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because it writes to the list, the summary and the Merge button, which must exist
    // by then.
    FindAgain();
}

void DuplicatesDialog::FindAgain()
{
    // Beside the window: a large book takes seconds. Cancelled, nothing is listed.
    std::vector<Duplicates::Candidate> found;
    // The first search runs from the constructor, when this window is not yet shown, so the parent
    // widget stands in for it. `found` is captured by reference and is read only after Run has
    // returned.
    const bool whole =
        BackgroundWork::Run(isVisible() ? static_cast<QWidget*>(this) : parentWidget(),
                            QStringLiteral("Looking for duplicates..."), [&](Progress& progress) {
                                found = Duplicates::Find(paths_, groups_, &progress);
                            });
    // The candidates and the rows are replaced together; changing or sorting one without the other
    // would make MergeClick open the wrong set.
    candidates_ = std::move(found);
    list_->clear();
    for (const Duplicates::Candidate& c : candidates_) {
        QStringList names;
        for (const Duplicates::Member& m : c.members)
            names << m.record;
        auto* item = new QTreeWidgetItem(
            list_, {names.join(QStringLiteral(", ")),
                    c.strong ? QStringLiteral("strong") : QStringLiteral("weak: look first"),
                    c.reasons.join(QStringLiteral("; ")), c.clashes.join(QStringLiteral("; "))});
        if (!c.clashes.isEmpty())
            item->setForeground(3, QColor(0xB0, 0x20, 0x20));
        // The top row joins bare record names, so the child rows say which group each member is
        // in.
        for (const Duplicates::Member& m : c.members)
            new QTreeWidgetItem(item, {QStringLiteral("%1: %2").arg(m.group, m.record)});
    }
    if (!candidates_.empty())
        list_->setCurrentItem(list_->topLevelItem(0));
    // Returns early so that a cancelled search is not reported as having found no duplicates.
    if (!whole) {
        summary_->setText(QStringLiteral("The search for duplicates was cancelled."));
        merge_button_->setEnabled(false);
        return;
    }
    // The hint about Merge belongs to the non-empty texts alone: three candidates give "3 sets of
    // records look like one person each." followed by the hint, none gives just the "No two
    // records" sentence.
    summary_->setText(candidates_.empty()
                          ? QStringLiteral("No two records of %1 look like one person.")
                                .arg(groups_.size() == 1 ? QStringLiteral("this group")
                                                         : QStringLiteral("these groups"))
                          : (candidates_.size() == 1
                                 ? QStringLiteral("1 set of records looks like one person.")
                                 : QStringLiteral("%1 sets of records look like one person each.")
                                       .arg(candidates_.size())) +
                                QStringLiteral(" Select one and press Merge to see its records "
                                               "side by side."));
    merge_button_->setEnabled(!candidates_.empty());
}

void DuplicatesDialog::MergeClick()
{
    QTreeWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    // A child row stands for its whole set, so selecting one member merges the same candidate as
    // selecting its parent.
    if (item->parent())
        item = item->parent();
    const int index = list_->indexOfTopLevelItem(item);
    if (index < 0 || size_t(index) >= candidates_.size())
        return;
    MergeDialog dialog(ReadSources(paths_, candidates_[size_t(index)].members), allGroups_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    merge_(dialog.Sources(), dialog.Group(), dialog.RecordName(), dialog.Merged(), dialog.Photo());
    // Reached only when merge_ returned without throwing, so a failed merge is not counted and
    // leaves the list as it was.
    ++merges_;
    FindAgain();
}

// Needs at least one source, since the first one supplies the preselected group. Fields without a
// value get no row, fields with one choice a plain label, and the others a combo box.
MergeDialog::MergeDialog(std::vector<RecordMerge::Source> sources, const QStringList& groups,
                         QWidget* parent)
    : QDialog(parent), sources_(std::move(sources))
{
    setWindowTitle(QStringLiteral("Merge %1 records").arg(sources_.size()));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    group_ = new QComboBox(this);
    group_->setObjectName(QStringLiteral("cmbGroup"));
    group_->addItems(groups);
    // The box is not editable, so a group that is missing from `groups` leaves the first entry
    // selected.
    group_->setCurrentText(sources_.front().group);
    form->addRow(QStringLiteral("Into group:"), group_);
    record_ = new QComboBox(this);
    record_->setObjectName(QStringLiteral("cmbRecord"));
    record_->setEditable(true);
    // Records from different groups can share a name, which is then offered once. The comparison
    // is case-sensitive, so "Ann" and "ann" both appear.
    for (const RecordMerge::Source& s : sources_)
        if (record_->findText(s.record) < 0)
            record_->addItem(s.record);
    form->addRow(QStringLiteral("As record:"), record_);
    for (const FieldEntry& f : RecordFields()) {
        const std::vector<size_t> choices = RecordMerge::Choices(sources_, f.field);
        // With choices {2, 0} the field starts at source 2 and gets a combo box; with {1} it is
        // fixed at source 1 and shown as a label; with none it is -1 and has no row.
        fixed_[size_t(f.field)] = choices.empty() ? -1 : int(choices.front());
        if (choices.size() < 2) {
            if (!choices.empty()) {
                auto* same =
                    new QLabel(RecordMerge::Shown(sources_[choices.front()].fields, f.field), this);
                same->setObjectName(QStringLiteral("same") + QLatin1String(f.key));
                form->addRow(Caption(f.field) + QLatin1Char(':'), same);
            }
            continue;
        }
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("choice") + QLatin1String(f.key));
        // The item data carries the source index because the row number differs from it: with
        // choices {2, 0}, row 0 holds 2.
        for (const size_t i : choices)
            box->addItem(QStringLiteral("%1   (%2: %3)")
                             .arg(RecordMerge::Shown(sources_[i].fields, f.field),
                                  sources_[i].group, sources_[i].record),
                         int(i));
        choice_[size_t(f.field)] = box;
        form->addRow(Caption(f.field) + QLatin1Char(':'), box);
        // Connected after the items are added: the first item changes the current index, and
        // ShowKept would then run before kept_ has been created.
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ShowKept(); });
    }
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Kept besides, with the record's further "
                                                "values (nothing of any record is lost):"),
                                 this));
    kept_ = new QListWidget(this);
    kept_->setObjectName(QStringLiteral("lstKept"));
    layout->addWidget(kept_, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* merge = buttons->addButton(QStringLiteral("Merge"), QDialogButtonBox::AcceptRole);
    merge->setObjectName(QStringLiteral("btnDoMerge"));
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ShowKept();
}

QString MergeDialog::Group() const
{
    return group_->currentText();
}

// The box is editable, so whatever was typed passes through RecordNameFrom before it is used as a
// name.
QString MergeDialog::RecordName() const
{
    return RecordNameFrom(record_->currentText());
}

// Starts from the fixed indexes and overwrites those that have a combo box with the picked row's
// source index. It changes no state, so ShowKept can call it on each new choice.
ContactRecord MergeDialog::Merged() const
{
    std::array<int, kFieldCount> chosen = fixed_;
    for (size_t f = 0; f < kFieldCount; ++f)
        if (choice_[f])
            chosen[f] = choice_[f]->currentData().toInt();
    return RecordMerge::Merged(sources_, chosen);
}

// The order of the sources decides, not the choices made for the fields; the result is empty when
// no source has a photo.
QByteArray MergeDialog::Photo() const
{
    for (const RecordMerge::Source& s : sources_)
        if (!s.photo.isEmpty())
            return s.photo;
    return {};
}

// Runs the real merge and lists its card lines, so the list follows the same result that Merged()
// hands over on acceptance.
void MergeDialog::ShowKept()
{
    kept_->clear();
    kept_->addItems(Merged().CardLines());
}
