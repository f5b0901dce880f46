/*
 * Builds two list pages, one of programs and one of contributors, on a shared sortable grid.
 * Built-in lines are turned into grid text, parsed back into rows and loaded; both pages start
 * empty until that happens. Each cell keeps its field as loaded apart from what it shows, so a
 * page can read addresses out of hidden columns. A change of selection or current cell refills the
 * panel above the grid from the current row, and the panel's buttons open that row's addresses.
 * The field enums must follow the order of the grid columns.
 */
#include "supportpages/MorePages.h"

#include "platform/Dialogs.h"
#include "rules/SupportLinks.h"
#include "supportpages/SupportWidgets.h"
#include "widgets/Surface.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

// Rows of tab-separated fields; every column knows how it sorts.
class ListGrid : public QTableWidget
{
  public:
    // Text compares the field as it stands, NoCase its case-folded form, and Number the integer
    // value while the cell shows stars.
    enum class Sort { Text, NoCase, Number };
    struct Column {
        const char* caption;
        // A hidden column still gets its items, so Text can read fields such as the download link
        // from it.
        int width; // 0: hidden
        Sort sort = Sort::Text;
    };

    // The captions are plain pointers that columns_ goes on holding, so pass string literals or
    // other text that outlives the grid.
    ListGrid(const char* name, const QList<Column>& columns, QWidget* parent)
        : QTableWidget(0, int(columns.size()), parent), columns_(columns)
    {
        setObjectName(QLatin1String(name));
        QStringList captions;
        for (const Column& c : columns)
            captions << QLatin1String(c.caption);
        setHorizontalHeaderLabels(captions);
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].width > 0)
                setColumnWidth(i, columns[i].width);
            else
                setColumnHidden(i, true);
        }
        setShowGrid(true);
        setWordWrap(false);
        setTextElideMode(Qt::ElideRight);
        // Row height follows the font: a font 16 pixels high gives rows of 24.
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Rows are chosen with the arrows; Tab leaves the grid instead of walking its cells.
        setTabKeyNavigation(false);
        verticalHeader()->hide();
        horizontalHeader()->setSortIndicatorShown(true);
        horizontalHeader()->setHighlightSections(false);
        setSortingEnabled(true);
        // Section -1 means no sort column, so rows stay in the order loaded until a header is
        // clicked or a page names a column.
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }

    // Clears the grid and shows these rows in their order.
    void Load(const QList<QStringList>& rows)
    {
        // Sorting must be off while cells go in: with it on, setting a cell in the sort column can
        // move its row at once, and the remaining cells would land in another row.
        setSortingEnabled(false);
        clearContents();
        setRowCount(int(rows.size()));
        // A row with too few fields gets empty cells, because value() returns an empty string past
        // the end; fields beyond the last column are ignored.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < columns_.size(); ++c)
                setItem(r, c, MakeItem(c, rows[r].value(c)));
        // Turning sorting back on sorts at once by the column the header indicates, so a reload
        // keeps the current sort.
        setSortingEnabled(true);
    }

    // Returns the field as loaded, not the text on show: a rating cell gives its number, not its
    // stars. A cell without an item, such as one in row -1, gives an empty string.
    QString Text(int row, int column) const
    {
        const QTableWidgetItem* it = item(row, column);
        return it ? it->data(Qt::UserRole).toString() : QString();
    }
    bool HasSelection() const { return !selectionModel()->selectedRows().isEmpty(); }

  private:
    class Item : public QTableWidgetItem
    {
      public:
        // The table sorts through this operator, so it compares the keys MakeItem stored rather
        // than the shown text. Two integer keys compare by value, putting 2 before 10, where text
        // would put "10" first.
        bool operator<(const QTableWidgetItem& other) const override
        {
            const QVariant a = data(Qt::UserRole + 1), b = other.data(Qt::UserRole + 1);
            if (a.typeId() == QMetaType::Int && b.typeId() == QMetaType::Int)
                return a.toInt() < b.toInt();
            return a.toString() < b.toString();
        }
    };

    // Each item carries three things: the shown text, the loaded field under UserRole and the sort
    // key under UserRole + 1. The grid takes ownership of the item when Load sets it.
    QTableWidgetItem* MakeItem(int column, const QString& text) const
    {
        auto* item = new Item;
        item->setData(Qt::UserRole, text); // the field as loaded
        switch (columns_[column].sort) {
        case Sort::Text:
            item->setText(text);
            item->setData(Qt::UserRole + 1, text);
            break;
        case Sort::NoCase:
            item->setText(text);
            // Folding only the key leaves the shown text alone: "alpha" sorts before "Beta", which
            // plain text order would reverse.
            item->setData(Qt::UserRole + 1, text.toCaseFolded());
            break;
        case Sort::Number: {
            bool ok = false;
            const int value = text.toInt(&ok);
            // The stars are limited to 0 to 5 but the key is not: "7" shows five stars, yet sorts
            // above "5". Text that is not a number shows no stars and sorts as 0.
            const int stars = ok ? std::clamp(value, 0, 5) : 0;
            item->setText(QString(stars, QChar(0x2605)));
            item->setToolTip(QString::number(stars));
            item->setData(Qt::UserRole + 1, ok ? value : 0);
            break;
        }
        }
        return item;
    }

    QList<Column> columns_;
};

namespace
{

// These values serve as positions in a tab-separated program line and as column numbers in
// nxMore_, so lines, columns and enum must change together.
enum ProgramField { kName, kVersion, kDescription, kRating, kDownload, kIcon, kShare };
// Same order as the columns of nxContributor_.
enum ContributorField { kPerson, kWebsite, kFacebook, kTwitter, kGooglePlus, kContribution };

QLabel* BoldLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = Named(new QLabel(text, parent), name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

MoreSoftwarePage::MoreSoftwarePage(const Platform& platform, const QString& productName,
                                   QWidget* parent)
    : QWidget(parent), platform_(platform), productName_(productName)
{
    setObjectName(QStringLiteral("shtMore"));
    const QStringList programs = BuiltInPrograms();
    for (const QString& line : programs) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // nxMoreSelectCell uses a row's ID as a position in icons_, so the ID in each built-in
        // line has to equal that line's place in the list, counted from 0.
        icons_ << ProgramIcon(fields.value(kIcon).toInt(), fields.value(kName));
    }

    auto* panel = Named(new QFrame(this), "Panel1");
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(8, 8, 783, 110);
    imgPIcon_ = Named(new QLabel(panel), "imgPIcon");
    imgPIcon_->setGeometry(12, 12, 48, 48);
    lblPName_ = BoldLabel(panel, "lblPName", QString());
    // Plain text keeps markup characters in a program's name from being read as rich text.
    lblPName_->setTextFormat(Qt::PlainText);
    lblPName_->setGeometry(72, 10, 560, 20);
    lblPDetails_ = Named(new QLabel(panel), "lblPDetails");
    lblPDetails_->setTextFormat(Qt::PlainText);
    lblPDetails_->setWordWrap(true);
    lblPDetails_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblPDetails_->setGeometry(72, 34, 560, 66);
    msDownload_ = Named(new QPushButton(QStringLiteral("Download"), panel), "msDownload");
    msDownload_->setToolTip(QStringLiteral("Click here to \"Download\""));
    msDownload_->setGeometry(650, 14, 120, 32);
    chkShare_ = Named(new QCheckBox(QStringLiteral("Share :)"), panel), "chkShare");
    chkShare_->setChecked(true);
    chkShare_->setGeometry(650, 56, 120, 22);
    // No row is selected yet and no signal has run, so the details are hidden by hand here.
    for (QWidget* w : Details())
        w->hide();
    chkShare_->hide();

    // The last three columns are hidden and only feed the panel: download address, icon number and
    // share address.
    nxMore_ = new ListGrid("nxMore",
                           {{"Program Name", 170, ListGrid::Sort::NoCase},
                            {"Version", 70},
                            {"Description", 400},
                            {"Rating", 100, ListGrid::Sort::Number},
                            {"Download Link", 0},
                            {"ID", 0},
                            {"Share Link", 0}},
                           this);
    nxMore_->setGeometry(8, 126, 783, 412);
    nxMore_->setAccessibleName(QStringLiteral("More Software"));

    // The handler reads both the selection and the current row. Either can change without the
    // other, so both signals lead to it.
    connect(nxMore_, &QTableWidget::itemSelectionChanged, this,
            &MoreSoftwarePage::nxMoreSelectCell);
    connect(nxMore_, &QTableWidget::currentCellChanged, this, &MoreSoftwarePage::nxMoreSelectCell);
    connect(msDownload_, &QPushButton::clicked, this, &MoreSoftwarePage::msDownloadClick);
    connect(chkShare_, &QCheckBox::clicked, this, &MoreSoftwarePage::chkShareClick);
}

std::array<QWidget*, 4> MoreSoftwarePage::Details() const
{
    return {imgPIcon_, lblPName_, lblPDetails_, msDownload_};
}

// Defined here because the header only declares ListGrid; the conversion to its base class needs
// the full definition.
QTableWidget* MoreSoftwarePage::Grid() const
{
    return nxMore_;
}

void MoreSoftwarePage::Fill()
{
    // The built-in lines go through the list file's format, not through a file: a fixed name in
    // the shared temporary folder could be planted or linked by another user.
    Load(EightBitGridText(BuiltInPrograms()));
}

void MoreSoftwarePage::Load(const QByteArray& file)
{
    nxMore_->Load(ProgramRows(ReadGridText(file), productName_));
    // Puts the list back to Version, descending, after each load, so a sort the user picked does
    // not survive the next Fill.
    nxMore_->horizontalHeader()->setSortIndicator(kVersion, Qt::DescendingOrder);
}

void MoreSoftwarePage::nxMoreSelectCell()
{
    // Cleared first, so a row without a usable icon number does not keep the previous row's
    // picture.
    imgPIcon_->clear();
    const bool selected = nxMore_->HasSelection();
    for (QWidget* w : Details())
        w->setVisible(selected);
    if (!selected)
        return;
    // With several rows selected, the panel describes the current one.
    const int row = nxMore_->currentRow();
    // The label takes accelerator form, so a name such as "A & B" must go in as "A && B" to show
    // its ampersand.
    SetAcceleratorText(lblPName_, EscapeAmpersands(nxMore_->Text(row, kName)) + QLatin1Char(' ') +
                                      nxMore_->Text(row, kVersion));
    SetAcceleratorText(lblPDetails_, EscapeAmpersands(nxMore_->Text(row, kDescription)));
    msDownload_->setProperty(kHelpKeyword, nxMore_->Text(row, kDownload));
    bool ok = false;
    // The row number would not do as an index: sorting moves rows, and this program's own row is
    // left out.
    const int icon = nxMore_->Text(row, kIcon).toInt(&ok);
    if (ok && icon >= 0 && icon < icons_.size())
        imgPIcon_->setPixmap(icons_[icon]);
    // The box is offered only where there is a share address to open in place of the download.
    chkShare_->setVisible(!nxMore_->Text(row, kShare).isEmpty());
}

void MoreSoftwarePage::msDownloadClick()
{
    if (!nxMore_->HasSelection())
        return;
    const int row = nxMore_->currentRow();
    // A hidden box may still be ticked, so both tests are needed: without a share address the
    // download opens. isHidden tells whether the box itself was hidden, whereas isVisible would
    // also be false whenever the page is not on screen.
    const bool share = !chkShare_->isHidden() && chkShare_->isChecked();
    OpenAddress(platform_, nxMore_->Text(row, share ? kShare : kDownload));
}

void MoreSoftwarePage::chkShareClick()
{
    chkShare_->setText(chkShare_->isChecked() ? QStringLiteral("Share :)")
                                              : QStringLiteral("Share :("));
}

ContributorPage::ContributorPage(const Platform& platform, QWidget* parent)
    : QWidget(parent), platform_(platform)
{
    setObjectName(QStringLiteral("shtContrib"));
    auto* panel = Named(new QFrame(this), "Panel2");
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(8, 8, 783, 150);
    (new QLabel(QStringLiteral("Contributor Name :"), panel))->setGeometry(12, 10, 200, 18);
    lblCName_ = BoldLabel(panel, "lblCName", QStringLiteral("-"));
    lblCName_->setTextFormat(Qt::PlainText);
    ColourText(lblCName_, QColor(0x15, 0x65, 0xc0));
    QFont big = lblCName_->font();
    big.setPointSize(big.pointSize() + 4);
    lblCName_->setFont(big);
    lblCName_->setGeometry(12, 30, 300, 26);
    // The order here fixes the order of links_, which nxContributorSelectCell pairs by index with
    // its own array of fields; reorder both together.
    const struct {
        const char* name;
        const char* text;
        const char* hint;
        QColor colour;
    } buttons[] = {{"cHome", "W", "Website", QColor(0x2e, 0x7d, 0x32)},
                   {"coFB", "f", "Facebook Profile", QColor(0x3b, 0x59, 0x98)},
                   {"cTwitter", "t", "Twitter", QColor(0x1d, 0xa1, 0xf2)},
                   {"cGPlus", "g+", "Google Plus", QColor(0xdb, 0x44, 0x37)}};
    int x = 12;
    for (int i = 0; i < 4; ++i) {
        auto* button = Named(new QToolButton(panel), buttons[i].name);
        button->setIcon(QIcon(Badge(QLatin1String(buttons[i].text), buttons[i].colour, 24)));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(QLatin1String(buttons[i].hint));
        button->setAccessibleName(QLatin1String(buttons[i].hint));
        button->setGeometry(x, 66, 32, 32);
        // "-" stands for no address; the button stays disabled while it holds that.
        button->setProperty(kHelpKeyword, QStringLiteral("-"));
        button->setEnabled(false);
        // The address is read at the moment of the click, so this one connection serves whichever
        // contributor is selected.
        connect(button, &QToolButton::clicked, this,
                [this, button] { OpenAddress(platform_, HelpKeyword(button)); });
        links_[i] = button;
        // Buttons 32 wide at steps of 38 leave gaps of 6: they start at 12, 50, 88 and 126.
        x += 38;
    }
    auto* contributionCaption = new QLabel(QStringLiteral("Contribution : "), panel);
    contributionCaption->setGeometry(330, 10, 200, 18);
    mContribution_ = Named(new QPlainTextEdit(panel), "mContribution");
    contributionCaption->setBuddy(mContribution_);
    mContribution_->setReadOnly(true);
    mContribution_->setGeometry(330, 30, 440, 110);

    auto* listCaption = new QLabel(QStringLiteral("Contributor List :"), this);
    listCaption->setGeometry(8, 166, 200, 18);
    // Contribution is hidden as a column because its text is shown in the box above.
    nxContributor_ = new ListGrid("nxContributor",
                                  {{"Name", 150},
                                   {"Website", 130},
                                   {"Facebook", 130},
                                   {"Twitter", 130},
                                   {"Google Plus", 130},
                                   {"Contribution", 0}},
                                  this);
    nxContributor_->setAccessibleName(QStringLiteral("Contributor List"));
    nxContributor_->setGeometry(8, 186, 783, 306);
    connect(nxContributor_, &QTableWidget::itemSelectionChanged, this,
            &ContributorPage::nxContributorSelectCell);
    connect(nxContributor_, &QTableWidget::currentCellChanged, this,
            &ContributorPage::nxContributorSelectCell);

    auto* back = Named(new QPushButton(QStringLiteral("How to Support Us?"), this), "btnHTSU");
    back->setGeometry(8, 500, 783, 36);
    connect(back, &QPushButton::clicked, this, &ContributorPage::supportRequested);
}

QTableWidget* ContributorPage::Grid() const
{
    return nxContributor_;
}

void ContributorPage::FillOnce()
{
    // The test is on rows, not on a flag: rows put in through Load also count as filled, while an
    // empty grid is loaded again on the next call.
    if (nxContributor_->rowCount() > 0)
        return;
    // This list travels as UTF-16 where the program list is 8-bit; ReadGridText takes both.
    Load(Utf16GridText(BuiltInContributors()));
}

void ContributorPage::Load(const QByteArray& file)
{
    nxContributor_->Load(ReadGridText(file));
}

void ContributorPage::nxContributorSelectCell()
{
    lblCName_->clear();
    mContribution_->clear();
    // All four addresses are reset before the selection is looked at, so with nothing selected no
    // link of the previous contributor remains.
    for (QToolButton* button : links_)
        button->setProperty(kHelpKeyword, QStringLiteral("-"));
    if (nxContributor_->HasSelection()) {
        const int row = nxContributor_->currentRow();
        lblCName_->setText(nxContributor_->Text(row, kPerson));
        const int fields[] = {kWebsite, kFacebook, kTwitter, kGooglePlus};
        for (int i = 0; i < 4; ++i)
            links_[i]->setProperty(kHelpKeyword, nxContributor_->Text(row, fields[i]));
        mContribution_->setPlainText(nxContributor_->Text(row, kContribution));
    }
    // Runs last, once the addresses are final: a field of "-" in the list leaves its button
    // disabled, just as an empty selection does.
    for (QToolButton* button : links_)
        button->setEnabled(HelpKeyword(button) != QLatin1String("-"));
}
