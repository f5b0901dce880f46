/*
 * Builds the form for one contact and moves data between its inputs and a ContactRecord. The
 * constructor adds the rows from top to bottom through a shared Rows cursor and registers the text
 * inputs in texts_, the list that loading, reading and clearing all walk. LoadRecord fills the
 * inputs and Record reads them back, with kept_ carrying along the record data that has no input
 * in texts_ or the lists. Month and day drive the zodiac through MonthChange and DateChange. Links
 * are not opened here: the button handlers build an address and emit openRequested.
 */
#include "editor/RecordEditor.h"

#include "book/RecordTexts.h"
#include "core/TextCodec.h"
#include "editor/IntSpin.h"
#include "interchange/CardExtras.h"
#include "rules/ProfileLink.h"
#include "widgets/ClickLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace
{

// A caption that empties its input when clicked.
ClickLabel* Caption(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    // The click is connected by the callers, because a text, a list and the birth row are each
    // emptied differently. The buddy is what an "&" shortcut in the caption moves the focus to.
    auto* label = new ClickLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QLabel* PlainLabel(QWidget* parent, const QString& text, QWidget* buddy = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QComboBox* PickList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    box->setMaxVisibleItems(14);
    return box;
}

// The inputs and buttons of a layout item, left to right.
void CollectFocusable(QLayoutItem* item, QList<QWidget*>& out)
{
    if (!item)
        return;
    // A widget ends the descent, so the inner parts of a compound input such as a spin box are not
    // collected separately. Labels drop out because their focus policy lacks the Tab bit.
    if (QWidget* w = item->widget()) {
        if (w->focusPolicy() & Qt::TabFocus)
            out << w;
        return;
    }
    if (QLayout* layout = item->layout())
        for (int i = 0; i < layout->count(); ++i)
            CollectFocusable(layout->itemAt(i), out);
}

// Tab follows the rows as they stand on screen, then the photo column beside them.
void SetTabOrderByRows(QGridLayout* grid)
{
    QList<QWidget*> order;
    // Two passes: columns 0 and 1 through all rows, then column 2 through all rows. The birth row
    // starts in column 1 and spans into column 2, so it belongs to the first pass and is skipped
    // in the second.
    for (const auto& [first, last] : {std::pair{0, 1}, std::pair{2, 2}})
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = first; c <= last; ++c) {
                QLayoutItem* item = grid->itemAtPosition(r, c);
                const int index = item ? grid->indexOf(item) : -1;
                if (index < 0)
                    continue;
                int row = 0, col = 0, rowSpan = 0, colSpan = 0;
                grid->getItemPosition(index, &row, &col, &rowSpan, &colSpan);
                if (row == r && col == c) // a spanning item is taken once, at its start
                    CollectFocusable(item, order);
            }
    // Links neighbours pairwise: for A, B, C the calls are (A, B) and (B, C).
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace

RecordEditor::RecordEditor(QWidget* parent) : QScrollArea(parent)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("EditorContent"));
    content->setMinimumSize(500, 700);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    Rows rows{content, grid};

    AddGenderRow(rows);
    for (const Field f : FieldCatalogue::kEditorTopRows)
        AddTextRow(rows, f);
    AddBirthRow(rows);
    AddMeasureRow(rows);
    AddBloodRow(rows);
    // The photo column starts beside the next row to be added. Its height is known only once the
    // loop has passed the end field: if the rows start at 6 and the cursor then stands at 11, the
    // photo spans 5 rows.
    const int photoRow = rows.row;
    int photoRows = 0;
    ClickLabel* tagCaption = nullptr;
    for (const Field f : FieldCatalogue::kEditorRows) {
        ClickLabel* caption = AddTextRow(rows, f, LinkButton(f));
        if (f == FieldCatalogue::kEditorPhotoRowsEnd)
            photoRows = rows.row - photoRow;
        if (f == Field::Tag)
            tagCaption = caption;
    }
    auto* label29 = Caption(content, "Label29", QStringLiteral("( Separate with Comma )"), nullptr);
    // Signal to signal: a click on the hint counts as a click on the tag caption and so empties
    // the tag input. The loop above must have set tagCaption by now.
    connect(label29, &ClickLabel::clicked, tagCaption, &ClickLabel::clicked);
    grid->addWidget(label29, rows.row++, 1);
    AddMoreRows(rows);
    // The empty row below the last one takes up spare height, which would otherwise be spread
    // between the inputs.
    grid->setRowStretch(rows.row, 1);
    AddPhotoColumn(rows, photoRow, photoRows);
    grid->setColumnStretch(1, 1);

    setWidget(content);
    setWidgetResizable(true);
    // The tab order is read from the grid, so every row and the photo column must already be in
    // it. AllClear comes last because it writes to all the inputs, which must exist by then.
    FollowFocus(grid);
    AllClear();
}

void RecordEditor::Rows::Add(QLabel* caption, QWidget* input)
{
    // The cursor names the next free grid row. Whoever adds a row must advance it by one, or the
    // next row lands on top of this one.
    grid->addWidget(caption, row, 0);
    grid->addWidget(input, row, 1);
    ++row;
}

// A text input with its caption (a click empties it), and the link button at its right end.
ClickLabel* RecordEditor::AddTextRow(Rows& rows, Field field, QPushButton* link)
{
    const EditorCaption& names = Info(field).editor;
    QLineEdit* edit = AddText(names.input);
    // An input missing from texts_ would be neither loaded, saved nor cleared.
    texts_.push_back({field, edit});
    auto* caption = Caption(rows.content, names.label, QLatin1String(names.text), edit);
    connect(caption, &ClickLabel::clicked, edit, &QLineEdit::clear);
    if (!link) {
        rows.Add(caption, edit);
        return caption;
    }
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(edit, 1);
    line->addWidget(link);
    rows.grid->addWidget(caption, rows.row, 0);
    rows.grid->addLayout(line, rows.row, 1);
    ++rows.row;
    return caption;
}

// The button that opens what a field's input holds; none for the other fields.
QPushButton* RecordEditor::LinkButton(Field field)
{
    const EditorCaption& names = Info(field).editor;
    // A null button name marks a field without a link; AddTextRow then puts the input straight
    // into the grid.
    if (!names.button)
        return nullptr;
    auto* button = new QPushButton(QLatin1String(names.buttonText), widget() ? widget() : this);
    button->setObjectName(QLatin1String(names.button));
    // The width follows the length of the caption: 2 characters give 36 pixels, 4 give 64.
    button->setFixedWidth(QLatin1String(names.buttonText).size() > 2 ? 64 : 36);
    connect(button, &QPushButton::clicked, this, [this, field] { OpenLink(field); });
    return button;
}

void RecordEditor::OpenLink(Field field)
{
    switch (field) {
    case Field::Mail:
        return btnSendMsgClick();
    case Field::Web:
        return Button5Click();
    case Field::FB:
        return Button6Click();
    case Field::TWT:
        return Button7Click();
    case Field::Instagram:
        return Button9Click();
    default:
        return;
    }
}

void RecordEditor::AddGenderRow(Rows& rows)
{
    const EditorCaption& names = Info(Field::Gen).editor;
    gen_ = PickList(rows.content, names.input, GenderNames());
    auto* caption = Caption(rows.content, names.label, QLatin1String(names.text), gen_);
    connect(caption, &ClickLabel::clicked, this, [this] { gen_->setCurrentIndex(kGenUnknown); });
    rows.Add(caption, gen_);
}

// Birth place and date: BP, Year, Month, Date on one row.
void RecordEditor::AddBirthRow(Rows& rows)
{
    QWidget* content = rows.content;
    QLineEdit* bp = AddText(Info(Field::BP).editor.input);
    texts_.push_back({Field::BP, bp});
    QLineEdit* year = AddText(Info(Field::Year).editor.input, 4);
    // Place and year are plain texts and go into texts_; month and day are stored as list indexes
    // and are handled by name in Record, LoadRecord and AllClear.
    texts_.push_back({Field::Year, year});
    year->setFixedWidth(44);
    month_ = PickList(content, Info(Field::Month).editor.input, MonthNames());
    date_ = PickList(content, Info(Field::Date).editor.input, DayItems(kMonthUnknown));
    date_->setFixedWidth(52);
    auto* birth = new QHBoxLayout;
    birth->setSpacing(4);
    birth->addWidget(bp, 1);
    for (const auto& [field, input] : {std::pair<Field, QWidget*>{Field::Year, year},
                                       {Field::Month, month_},
                                       {Field::Date, date_}}) {
        birth->addWidget(PlainLabel(content, QLatin1String(Info(field).editor.text), input));
        birth->addWidget(input);
    }
    const EditorCaption& names = Info(Field::BP).editor;
    auto* caption = Caption(content, names.label, QLatin1String(names.text), bp);
    caption->setWordWrap(true);
    // Changing an index from code does not emit activated, so DateChange is called by hand to
    // bring the zodiac up to date.
    connect(caption, &ClickLabel::clicked, this, [this, bp, year] {
        bp->clear();
        year->clear();
        month_->setCurrentIndex(kMonthUnknown);
        date_->setCurrentIndex(0);
        DateChange();
    });
    rows.grid->addWidget(caption, rows.row, 0);
    rows.grid->addLayout(birth, rows.row, 1, 1, 2);
    ++rows.row;
    // The signal activated comes only from a choice by the user. With currentIndexChanged,
    // LoadRecord would run MonthChange too, which refills the days and moves the selection.
    connect(month_, &QComboBox::activated, this, &RecordEditor::MonthChange);
    connect(date_, &QComboBox::activated, this, &RecordEditor::DateChange);
}

// Zodiac, height and weight.
void RecordEditor::AddMeasureRow(Rows& rows)
{
    QWidget* content = rows.content;
    zod_ = new QLineEdit(content);
    zod_->setObjectName(QStringLiteral("Zod"));
    // The sign is derived from month and day, so it cannot be typed and Record does not store it.
    zod_->setReadOnly(true);
    zod_->setMinimumWidth(96);
    auto* zodRow = new QHBoxLayout;
    zodRow->setSpacing(4);
    zodRow->addWidget(zod_, 1);
    auto spin = [&](Field field, const char* unit) {
        const EditorCaption& names = Info(field).editor;
        auto* input = new IntSpin(content);
        input->setObjectName(QLatin1String(names.input));
        input->setToolTip(QLatin1String(unit));
        input->setFixedWidth(64);
        auto* label = PlainLabel(content, QLatin1String(names.text), input);
        label->setObjectName(QLatin1String(names.label));
        zodRow->addWidget(label);
        zodRow->addWidget(input);
        return input;
    };
    height_ = spin(Field::Height, "( cm )");
    weight_ = spin(Field::Weight, "( kg )");
    auto* lblZodiac = PlainLabel(content, QStringLiteral("&Zodiac"), zod_);
    lblZodiac->setObjectName(QStringLiteral("lblZodiac"));
    rows.grid->addWidget(lblZodiac, rows.row, 0);
    // Spans columns 1 and 2, as the birth row does; the photo column begins further down.
    rows.grid->addLayout(zodRow, rows.row, 1, 1, 2);
    ++rows.row;
}

void RecordEditor::AddBloodRow(Rows& rows)
{
    const EditorCaption& names = Info(Field::BG).editor;
    bg_ = PickList(rows.content, names.input, BloodGroupNames());
    auto* caption = Caption(rows.content, names.label, QLatin1String(names.text), bg_);
    connect(caption, &ClickLabel::clicked, this, [this] { bg_->setCurrentIndex(kBloodUnknown); });
    rows.Add(caption, bg_);
}

// The photo frame and its buttons, beside the rows from Address to E-Mail.
void RecordEditor::AddPhotoColumn(Rows& rows, int firstRow, int rowCount)
{
    QWidget* content = rows.content;
    auto* photoBox = new QVBoxLayout;
    photoBox->setSpacing(4);
    photoFrame_ = new QLabel(QStringLiteral("128 x 128"), content);
    photoFrame_->setObjectName(QStringLiteral("Photo"));
    photoFrame_->setToolTip(QStringLiteral("Recommended Size : 128 x 128"));
    photoFrame_->setFixedSize(130, 130);
    photoFrame_->setAlignment(Qt::AlignCenter);
    photoFrame_->setFrameShape(QFrame::Panel);
    photoFrame_->setFrameShadow(QFrame::Sunken);
    cPhoto_ = new QPushButton(QStringLiteral("Change Photo"), content);
    cPhoto_->setObjectName(QStringLiteral("CPhoto"));
    rPhoto_ = new QPushButton(QStringLiteral("Remove Photo"), content);
    rPhoto_->setObjectName(QStringLiteral("RPhoto"));
    clear_ = new QPushButton(QStringLiteral("C&LEAR DATA"), content);
    clear_->setObjectName(QStringLiteral("Clear"));
    clear_->setToolTip(QStringLiteral("Click here if you want to add new Record"));
    photoBox->addWidget(photoFrame_);
    for (QPushButton* b : {cPhoto_, rPhoto_, clear_}) {
        b->setFixedWidth(130);
        photoBox->addWidget(b);
    }
    photoBox->addStretch(1);
    rows.grid->addLayout(photoBox, firstRow, 2, rowCount, 1, Qt::AlignTop);
    connect(cPhoto_, &QPushButton::clicked, this, &RecordEditor::changePhotoClicked);
    connect(rPhoto_, &QPushButton::clicked, this, &RecordEditor::removePhotoClicked);
    connect(clear_, &QPushButton::clicked, this, &RecordEditor::ClearClick);
}

void RecordEditor::FollowFocus(QGridLayout* grid)
{
    // Tab goes from input to input; the focused one is scrolled into view (below).
    setFocusPolicy(Qt::NoFocus);
    SetTabOrderByRows(grid);
    // Whatever moves the focus (Tab, a caption's Alt shortcut, a click), the input comes into
    // view, so nobody types into a field they cannot see.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The focus widget is null when the focus leaves the application, and it may belong to
        // another window; both cases are ignored.
        if (now && widget() && widget()->isAncestorOf(now))
            ensureWidgetVisible(now, 8, 8);
    });
}

QLineEdit* RecordEditor::AddText(const char* name, int maxLength)
{
    // During construction the content is not yet set, so the input starts as a child of the scroll
    // area; the grid gives it to the content when the row is added.
    auto* edit = new QLineEdit(widget() ? widget() : this);
    edit->setObjectName(QLatin1String(name));
    // Without a limit of its own a line edit cuts at 32,767 characters, and the next save would
    // write the value cut: a long imported note must load and save whole.
    edit->setMaxLength(maxLength > 0 ? maxLength : std::numeric_limits<int>::max());
    // The length limit counts UTF-16 units and can cut a character in two; half a character
    // can be neither shown nor stored, so it goes.
    connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        // The inner setText emits textChanged again; that second round finds nothing to remove and
        // ends.
        if (TextCodec::HasLoneSurrogate(text))
            edit->setText(TextCodec::WithoutLoneSurrogates(text));
    });
    // Routes the input's key presses through eventFilter, where Esc empties it. The zodiac box is
    // not made here and so keeps its text on Esc.
    edit->installEventFilter(this);
    return edit;
}

bool RecordEditor::EscPressed(QLineEdit* input, int key)
{
    if (key != Qt::Key_Escape)
        return false;
    input->clear();
    return true;
}

bool RecordEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Returning true ends the key press here, so Esc empties the input without also reaching a
    // surrounding dialog and closing it.
    if (edit && event->type() == QEvent::KeyPress &&
        EscPressed(edit, static_cast<QKeyEvent*>(event)->key()))
        return true;
    // The base class watches its content widget through the same filter to follow its size, so all
    // other events must be passed on.
    return QScrollArea::eventFilter(watched, event);
}

void RecordEditor::SelectIndex(QComboBox* box, int index)
{
    // An index outside the list selects nothing: with 31 items the valid indexes are 0 to 30, and
    // 31 becomes -1. Stored numbers can therefore be passed in unchecked.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

ContactRecord RecordEditor::Record() const
{
    ContactRecord record;
    for (const auto& [field, edit] : texts_)
        record.SetText(field, edit->text());
    // Lists are stored by index, and one with nothing selected is stored as -1.
    record.SetNumber(Field::Gen, gen_->currentIndex());
    record.SetNumber(Field::Month, month_->currentIndex());
    record.SetNumber(Field::Date, date_->currentIndex());
    record.SetNumber(Field::BG, bg_->currentIndex());
    record.SetNumber(Field::Height, height_->value());
    record.SetNumber(Field::Weight, weight_->value());
    // The note is set after the kept data, so the text in the note box has the last word.
    record.SetKept(kept_);
    CardExtras::SetNote(record, note_->text());
    return record;
}

void RecordEditor::LoadRecord(const ContactRecord& record)
{
    // Loads everything except the photo, which stays as it was until SetPhoto or ClearPhoto is
    // called.
    kept_ = record.Kept();
    note_->setText(CardExtras::Note(record));
    note_->setCursorPosition(0);
    ShowMore();
    SelectIndex(gen_, record.Number(Field::Gen));
    for (const auto& [field, edit] : texts_) {
        edit->setText(record.Text(field));
        edit->setCursorPosition(0); // the start of a long text shows, not its end
    }
    SelectIndex(month_, record.Number(Field::Month));
    SelectIndex(bg_, record.Number(Field::BG));
    height_->setValue(record.Number(Field::Height));
    weight_->setValue(record.Number(Field::Weight));
    // The day list depends on the month, so the month must be selected first, the days refilled
    // next and the day selected last. A day the month does not have ends up unselected.
    date_->clear();
    date_->addItems(DayItems(month_->currentIndex()));
    SelectIndex(date_, record.Number(Field::Date));
    DateChange();
}

void RecordEditor::AllClear()
{
    // Month and day by selection only: the day list keeps its items.
    gen_->setCurrentIndex(kGenUnknown);
    for (const auto& [field, edit] : texts_)
        edit->clear();
    month_->setCurrentIndex(kMonthUnknown);
    // An empty list has no item 0, hence -1.
    date_->setCurrentIndex(date_->count() > 0 ? 0 : -1);
    bg_->setCurrentIndex(kBloodUnknown);
    height_->setValue(0);
    weight_->setValue(0);
    zod_->clear();
    kept_.clear();
    note_->clear();
    ShowMore();
    ClearPhoto();
}

void RecordEditor::SetPhoto(Photo photo)
{
    photo_ = std::move(photo);
    // Reads photo_, since the parameter has just been moved from. Setting a pixmap also replaces
    // the placeholder text of the label.
    photoFrame_->setPixmap(QPixmap::fromImage(photo_.picture));
}

void RecordEditor::ClearPhoto()
{
    photo_ = Photo();
    photoFrame_->setPixmap(QPixmap());
    // A label shows either a pixmap or a text, so the placeholder is set after the pixmap is
    // emptied.
    photoFrame_->setText(QStringLiteral("128 x 128"));
}

void RecordEditor::MonthChange()
{
    date_->clear();
    date_->addItems(DayItems(month_->currentIndex()));
    // The refill drops the day chosen before. If the new list has more than its first item, item 1
    // is selected; otherwise the selection stays on item 0.
    if (date_->count() > 1)
        date_->setCurrentIndex(1);
    DateChange();
}

void RecordEditor::DateChange()
{
    // The day index is passed as it stands, the month index plus one: month index 3 and day index
    // 15 ask for ZodiacSign(15, 4).
    zod_->setText(ZodiacSign(date_->currentIndex(), month_->currentIndex() + 1));
}

void RecordEditor::ClearClick()
{
    // The inputs are already empty when listeners hear of it. AllClear called from elsewhere sends
    // no signal, so cleared means the button was used.
    AllClear();
    emit cleared();
}

QString RecordEditor::Input(Field field) const
{
    for (const auto& [f, edit] : texts_)
        if (f == field)
            return edit->text();
    // Fields held in lists or spin boxes are not in texts_ and give an empty string here.
    return {};
}

void RecordEditor::OpenIfTyped(Field field, const std::function<QString(const QString&)>& address)
{
    // An empty input emits nothing. Otherwise the function passed in turns the typed text into the
    // address to open.
    const QString typed = Input(field);
    if (!typed.isEmpty())
        emit openRequested(address(typed));
}

void RecordEditor::btnSendMsgClick()
{
    OpenIfTyped(Field::Mail, MailToAddress);
}

void RecordEditor::Button5Click()
{
    // A web address is handed on exactly as typed, while the profile handlers below build theirs
    // with ProfileLink.
    OpenIfTyped(Field::Web, [](const QString& web) { return web; });
}

void RecordEditor::Button6Click()
{
    OpenIfTyped(Field::FB, [](const QString& v) { return ProfileLink(SocialSite::Facebook, v); });
}

void RecordEditor::Button7Click()
{
    OpenIfTyped(Field::TWT, [](const QString& v) { return ProfileLink(SocialSite::Twitter, v); });
}

void RecordEditor::Button9Click()
{
    OpenIfTyped(Field::Instagram,
                [](const QString& v) { return ProfileLink(SocialSite::Instagram, v); });
}

PreviewInputs RecordEditor::ForPreview() const
{
    // Takes the inputs as they stand, edits not yet saved included. The lists add their shown
    // texts, since the record holds only their indexes.
    PreviewInputs in{Record(),
                     gen_->currentText(),
                     date_->currentText(),
                     month_->currentText(),
                     zod_->text(),
                     bg_->currentText(),
                     {}};
    // The extras are read from the record just built, so they reflect the note as it is typed now.
    for (const CardExtras::Item& item : CardExtras::Of(in.record))
        in.more.emplace_back(item.label, item.value);
    return in;
}
