/*
 * Turns what is typed in a line edit into a drop-down list of matching contacts. A text change
 * runs Search, which hands the text to the service; the answer comes back through the found signal
 * to Show, which fills the list, and PlaceList sets it under the box. Enter or a click goes
 * through Open, which emits openRequested with the group and record stored on the row. Two members
 * steer the display: open_ says whether an arriving answer may be shown, and shown_ keeps the last
 * accepted answer. The box keeps the keyboard focus while the list is up, so its own key handler
 * moves the selection.
 */
#include "app/SearchBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

namespace
{

// Show sets these on hit rows only. Note rows carry none of them, and paint then reads an empty
// mark list and a zero-length group range.
enum Role {
    kGroupRole = Qt::UserRole,
    kRecordRole,
    kMarksRole, // QVariantList of QPoint(start, length) over the display text
    kDimRole,   // QPoint(start, length): the group, in a quieter colour
};

// The list grows to this many rows before it scrolls; Page Up and Page Down also step by it.
constexpr int kVisibleRows = 12;
constexpr int kListWidth = 560;

const QString kDash = QStringLiteral(" \u2014 ");

QString Label(Field field)
{
    return QLatin1String(Info(field).search);
}

// Paints a result with its matches in bold on a marker colour, and the group quieter.
class ResultDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text plays no part in the size, so rows are equally high and the constructor can ask for
    // uniform item sizes. PlaceList falls back on the same font height plus 8.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(kListWidth, option.fontMetrics.height() + 8);
    }

    // Draws in two passes: the style paints background and selection with the text taken out, then
    // the text goes on top in runs of equal mark. With "An" matched in "Anna — Work" the runs are
    // "An" marked, "na — " plain and "Work" quiet.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QWidget* view = const_cast<QWidget*>(opt.widget);
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);

        const bool selected = opt.state & QStyle::State_Selected;
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        const QPalette& pal = opt.palette;
        QColor ink = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
        if (!enabled)
            ink = pal.color(QPalette::PlaceholderText);
        const QColor quiet = selected ? ink : pal.color(QPalette::PlaceholderText);

        // One entry per character of the text. Matches are written after the group range, so a
        // match inside the group name wins over the quiet colour. Both loops stop at the end of
        // the text, so a range reaching past it writes nothing outside the vector.
        std::vector<char> mark(size_t(text.size()), 0); // 1 match, 2 quiet
        if (const QPoint dim = index.data(kDimRole).toPoint(); dim.y() > 0)
            for (int i = dim.x(); i < dim.x() + dim.y() && i < text.size(); ++i)
                mark[size_t(i)] = 2;
        for (const QVariant& v : index.data(kMarksRole).toList()) {
            const QPoint m = v.toPoint();
            for (int i = m.x(); i < m.x() + m.y() && i < text.size(); ++i)
                mark[size_t(i)] = 1;
        }

        painter->save();
        const QRect area = opt.rect.adjusted(6, 0, -6, 0);
        painter->setClipRect(area);
        QFont plain = opt.font;
        plain.setItalic(!enabled);
        QFont bold = plain;
        bold.setBold(true);
        int x = area.left();
        bool cut = false;
        for (int i = 0; i < text.size() && !cut;) {
            int j = i;
            while (j < text.size() && mark[size_t(j)] == mark[size_t(i)])
                ++j;
            QString run = text.mid(i, j - i);
            const QFont& font = mark[size_t(i)] == 1 ? bold : plain;
            const QFontMetrics fm(font);
            int width = fm.horizontalAdvance(run);
            // The run that no longer fits is elided to the space left and ends the loop, so
            // nothing is drawn after the ellipsis.
            if (x + width > area.right()) {
                run = fm.elidedText(run, Qt::ElideRight, area.right() - x);
                width = fm.horizontalAdvance(run);
                cut = true;
            }
            const QRect box(x, area.top(), width, area.height());
            if (mark[size_t(i)] == 1) {
                painter->fillRect(box.adjusted(0, 3, 0, -3), QColor(0xff, 0xe0, 0x70));
                // The marker is the same light yellow under any palette, so the ink on it is a
                // fixed dark one.
                painter->setPen(QColor(0x20, 0x20, 0x20));
            } else {
                painter->setPen(mark[size_t(i)] == 2 ? quiet : ink);
            }
            painter->setFont(font);
            painter->drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, run);
            x += width;
            i = j;
        }
        painter->restore();
    }
};

// Appends a message row, which the list then owns. Having no flags, it is drawn in italics by the
// delegate, stepped over by Move and refused by Open.
QListWidgetItem* Note(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(Qt::NoItemFlags);
    return item;
}

// Shifts ranges found in one part of a row by that part's position in the whole display text,
// which is what paint indexes by.
QVariantList Marks(const std::vector<std::pair<int, int>>& ranges, int offset)
{
    QVariantList out;
    for (const auto& [start, length] : ranges)
        out << QPoint(start + offset, length);
    return out;
}

} // namespace

// The list is a child of the window, not of the box, so it can lie over the pages and is deleted
// with the window. No layout manages it, hence the event filter that places it again when the
// window is resized.
SearchBox::SearchBox(Search::Service& service, QWidget* window, QWidget* parent)
    : QLineEdit(parent), service_(service), window_(window), list_(new QListWidget(window))
{
    setObjectName(QStringLiteral("txtSearch"));
    setPlaceholderText(QStringLiteral("Find anyone in any group (Ctrl+F)"));
    setToolTip(QStringLiteral("Type part of a name, phone number, e-mail or any other field"));
    setAccessibleName(QStringLiteral("Search every group"));
    setClearButtonEnabled(true);
    list_->setObjectName(QStringLiteral("lstSearchResults"));
    list_->setAccessibleName(QStringLiteral("Search results"));
    list_->setItemDelegate(new ResultDelegate(list_));
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFrameShape(QFrame::Box);
    list_->hide();
    window_->installEventFilter(this);

    connect(this, &QLineEdit::textChanged, this, [this] { Search(); });
    connect(list_, &QListWidget::itemClicked, this, &SearchBox::Open);
    connect(&service_, &Search::Service::found, this, &SearchBox::Show);
}

SearchBox::~SearchBox() = default;

void SearchBox::Prepare()
{
    service_.Prepare();
}

// Blank text closes the list without asking the service. Other text goes out untrimmed, because
// Show compares the answer's text with the box's exactly.
void SearchBox::Search()
{
    if (text().trimmed().isEmpty()) {
        HideResults();
        return;
    }
    open_ = true;
    service_.Request(text());
    // Null only until the first accepted answer. Later searches leave the old rows in the list
    // until Show replaces them.
    if (!shown_) {
        // The first search reads every group; say so instead of showing nothing.
        list_->clear();
        Note(list_, QStringLiteral("Reading the groups..."));
        PlaceList();
    }
}

// Clearing open_ matters as much as hiding: an answer still on its way may refill the list, but
// Show then leaves it hidden.
void SearchBox::HideResults()
{
    open_ = false;
    list_->hide();
}

void SearchBox::Show(const std::shared_ptr<const Search::Results>& results)
{
    // An answer to an earlier text: the one to the text now is on its way.
    if (results->typed != text())
        return;
    shown_ = results;
    list_->clear();
    const SearchText::Query query(results->typed);
    for (const Search::Hit& hit : results->hits) {
        QString display = hit.record + kDash + hit.group;
        // For record "Anna" in group "Work" the dash takes 3 characters, so the group range is
        // start 7, length 4.
        const QPoint dim(int(hit.record.size() + kDash.size()), int(hit.group.size()));
        QVariantList marks = Marks(query.Matches(hit.record, false), 0);
        if (hit.field || hit.more) {
            display += kDash + (hit.field ? Label(*hit.field) : QStringLiteral("More")) +
                       QStringLiteral(": ");
            // Must run before the field text is appended, while the size of display is still the
            // position where that text will start. "Anna — Work" is 11 long; a dash, a four-letter
            // label and ": " add 9, so the offset is 20.
            marks += Marks(query.Matches(hit.fieldText, hit.field ? Info(*hit.field).phone : true),
                           int(display.size()));
            display += hit.fieldText;
        }
        auto* item = new QListWidgetItem(display, list_);
        item->setData(kGroupRole, hit.group);
        item->setData(kRecordRole, hit.record);
        item->setData(kMarksRole, marks);
        item->setData(kDimRole, dim);
    }
    if (results->hits.empty())
        Note(list_, QStringLiteral("No contact in any group matches \"%1\".")
                        .arg(results->typed.trimmed()));
    else if (results->more)
        Note(list_, QStringLiteral("The best %1 are shown: type more to find fewer.")
                        .arg(results->hits.size()));
    for (const QString& group : results->unreadable)
        Note(list_, QStringLiteral("Not searched: %1").arg(group));
    if (!results->reading.isEmpty())
        Note(list_, QStringLiteral("Still reading %1: %2")
                        .arg(results->reading.size() == 1
                                 ? QStringLiteral("the group")
                                 : QStringLiteral("%1 groups").arg(results->reading.size()),
                             results->reading.join(QStringLiteral(", "))));
    // Hits were added before the notes, so row 0 is a hit and Enter opens the first one.
    if (!results->hits.empty())
        list_->setCurrentRow(0);
    if (open_)
        PlaceList();
    emit resultsShown();
}

// Lines the list's right edge up with the box's, keeping 8 pixels to the window's sides. In a
// window 1000 wide with the box ending at 900, the list is 560 wide at x 340; in one 400 wide it
// shrinks to 384 at x 8.
void SearchBox::PlaceList()
{
    const int rows = std::min(list_->count(), kVisibleRows);
    const int rowHeight =
        list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : fontMetrics().height() + 8;
    const int width = std::min(kListWidth, window_->width() - 16);
    const QPoint boxBottomRight = mapTo(window_, rect().bottomRight());
    const int x =
        std::clamp(boxBottomRight.x() - width, 8, std::max(8, window_->width() - width - 8));
    list_->setGeometry(x, boxBottomRight.y() + 2, width,
                       rows * rowHeight + 2 * list_->frameWidth());
    list_->show();
    list_->raise();
}

// With the list closed, a movement key searches again instead of moving. Otherwise it repeats the
// step until it lands on an enabled row, at most once per row, so a list of notes alone leaves the
// selection as it was.
void SearchBox::Move(int step)
{
    if (!list_->isVisible()) {
        Search();
        return;
    }
    int row = list_->currentRow();
    for (int i = 0; i < list_->count(); ++i) {
        row = std::clamp(row + step, 0, list_->count() - 1);
        if (list_->item(row)->flags() & Qt::ItemIsEnabled) {
            list_->setCurrentRow(row);
            return;
        }
    }
}

void SearchBox::Open(QListWidgetItem* item)
{
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    // Hiding does not clear the list, so the item is still valid below. The signal carries copies
    // of its strings.
    HideResults();
    emit openRequested(item->data(kGroupRole).toString(), item->data(kRecordRole).toString());
}

void SearchBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        Move(1);
        return;
    case Qt::Key_Up:
        Move(-1);
        return;
    case Qt::Key_PageDown:
        Move(kVisibleRows);
        return;
    case Qt::Key_PageUp:
        Move(-kVisibleRows);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (list_->isVisible()) {
            QListWidgetItem* item = list_->currentItem();
            // Without a current row the first one is tried; Open ignores it if it is a note, such
            // as the one shown while groups are read.
            Open(item ? item : list_->item(0));
        } else {
            Search();
        }
        return;
    case Qt::Key_Escape:
        if (!text().isEmpty() || list_->isVisible()) {
            // Clearing signals a text change only if there was text, so the explicit hide also
            // closes a list over an empty box.
            clear();
            HideResults();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchBox::focusOutEvent(QFocusEvent* event)
{
    // A click in the list leaves the focus here (the list takes none); anything else closes it.
    HideResults();
    QLineEdit::focusOutEvent(event);
}

bool SearchBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize && list_->isVisible())
        PlaceList();
    return QLineEdit::eventFilter(watched, event);
}
