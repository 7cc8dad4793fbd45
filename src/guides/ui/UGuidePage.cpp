/*
 * Builds the two guide pages of the side panel. Each page is a filter form over a table whose
 * model reads guide rows in the background, with a description box below. Typing in the channel or
 * search box restarts a single-shot timer. When the timer fires, or a date or its check box
 * changes, Filter builds a condition from the form, skips it if it equals the last one sent, and
 * opens the model on the subclass's statement. The model's opened signal leads to Opened, which
 * picks the current row; AfterScroll then fills the description. Column widths kept in FWidest are
 * re-applied after resets, inserted rows, and font, style or show events, while the EPG and PPG
 * subclasses supply the clause, statement, description text and row commands, reaching the main
 * window through TGuideHost.
 */
#include "UGuidePage.h"
#include "DateFunc.h"
#include "UContrast.h"
#include "UDMCommon.h"
#include "UMessages.h"
#include "UMetadata.h"
#include "UMetadataCore.h"
#include "UNamed.h"

#include <QAction>
#include <QCalendar>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A field the record does not have yields an invalid QVariant, so the result is an empty string.
QString Text(const QSqlRecord &row, const QString &field) { return row.value(field).toString(); }

// A text that fails to convert counts as 0 seconds; TPPGPage::PlayRow reads 0 as "no end time".
int TimeStrToSecondsOrZero(const QString &text)
{
    try {
        return TimeStrToSeconds(text);
    } catch (const EConvertError &) {
        return 0;
    }
}

// Enter on the grid plays the row, like a double click, when the key goes up. A key-up
// counts only after a key-down the grid saw itself: the Enter that closed a dialog opened
// from the grid comes back to it as a lone key-up.
class TEnterFilter : public QObject {
public:
    // onEnter runs once per accepted press-and-release; the filter is parented to the grid, so it
    // is deleted with it.
    TEnterFilter(QObject *parent, std::function<void()> onEnter)
        : QObject(parent), FOnEnter(std::move(onEnter)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Keys other than the two Enter keys pass through unchanged.
            if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
                break;
            // The press is only noted and still passed on, so the grid's own handling of the press
            // is kept.
            if (event->type() == QEvent::KeyPress) {
                FPressed = true;
                break;
            }
            // Holding Enter sends repeated releases; they are swallowed and never play again.
            if (key->isAutoRepeat())
                return true;
            // std::exchange clears the flag as it reads it, so one press gives at most one play,
            // and a lone release is swallowed without playing.
            if (std::exchange(FPressed, false))
                FOnEnter();
            return true;
        }
        // Losing focus forgets a pending press, so a release arriving after focus went elsewhere
        // does not count.
        case QEvent::FocusOut:
            FPressed = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnEnter;
    bool FPressed = false;
};

} // namespace

// For example, BID 1, TID 2 and CID 3 give "1-2-3"; missing fields leave empty parts, as in "--".
QString RowGuideCode(const QSqlRecord &row)
{
    return Text(row, u"BID"_s) + u'-' + Text(row, u"TID"_s) + u'-' + Text(row, u"CID"_s);
}

// A text that is not a time falls back to "000:00" instead of throwing, so a new or edited row
// still gets a duration.
QString MarkOutToMinSec(const QString &hourMinSec)
{
    try {
        return HourMinSecToMinSec(hourMinSec);
    } catch (const EConvertError &) {
        return u"000:00"_s;
    }
}

// ---- cells -------------------------------------------------------------------------

void TGuideCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // Whatever the style gives, the cues stay readable: the selected row's text and a past
    // row's greyed text keep a contrast of 5:1 (the guidelines ask 4.5:1 of text).
    constexpr double kReadable = 5.0;
    // Disabled wins over everything; otherwise the active state picks the Active or Inactive
    // colours, the group the style itself would paint with.
    const QPalette &palette = option.palette;
    const QPalette::ColorGroup group = !option.state.testFlag(QStyle::State_Enabled)
        ? QPalette::Disabled
        : option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    QColor back = palette.color(group, QPalette::Base);
    QColor fore = palette.color(group, QPalette::Text);
    if (option.state.testFlag(QStyle::State_Selected)) {
        // The style's selection colours, its background darkened or lightened if need be.
        fore = palette.color(group, QPalette::HighlightedText);
        // The highlighted text colour is kept, and only the background is moved until the pair
        // reaches 5:1.
        back = BackgroundFor(fore, palette.color(group, QPalette::Highlight), kReadable);
    } else if (index.data(TGuideModel::PastRole).toBool()) {
        // Programmes already started: greyed as far as the text stays readable.
        fore = GreyedText(fore, back, kReadable);
    }
    // save/restore keeps the pen and font set here from leaking into the view's next paint.
    painter->save();
    painter->fillRect(option.rect, back);
    painter->setPen(fore);
    painter->setFont(option.font);
    // These offsets are the 3 pixels that kCellPadding counts on the text side.
    const QRect textRect = option.rect.adjusted(3, 2, 0, 0);
    // Word wrap is off and rows are 20 pixels high, so text too wide for the cell is cut at the
    // right with an ellipsis.
    const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                       textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}

// ---- the shared page -----------------------------------------------------------------

TGuidePage::TGuidePage(TGuideHost &host, TGuideModel::TKind kind, const QString &prefix,
                       QWidget *parent)
    : QWidget(parent)
    , FHost(host)
{
    // The kind decides the column set, the stretch flags, the widget names and whether the grid
    // gets its own font.
    const bool epg = kind == TGuideModel::TKind::EPG;
    FModel = new TGuideModel(kind, epg ? TGuideModel::EPGColumns() : TGuideModel::PPGColumns(), this);
    // The model asks the host for the time through this lambda, so "past" rows follow the host's
    // clock.
    FModel->SetNow([this] { return FHost.Now_(); });
    // Whole texts in the date, time, length and channel columns; the titles (and the
    // partner names) share what is left.
    FStretch = epg ? QList<bool>{true, false, false, false, false}
                   : QList<bool>{true, true, false, false, false};

    auto *form = new QGridLayout;
    form->setContentsMargins(0, 0, 0, 0);
    // Each tool button shows "x"; its click handler below empties the edit beside it.
    auto button = [this](const QString &name) {
        auto *b = Named(new QToolButton(this), name);
        b->setText(u"x"_s);
        b->setAutoRaise(true);
        return b;
    };
    eChannel = Named(new QLineEdit(this), epg ? u"eChannel"_s : u"ePPGChannel"_s);
    sbShowAll = button(epg ? u"sbShowAllEPG"_s : u"SpeedButton2"_s);
    eFilter = Named(new QLineEdit(this), epg ? u"eEPGFilter"_s : u"ePPGFilter"_s);
    eFilter->setAlignment(Qt::AlignRight);
    sbClear = button(epg ? u"sbClearEPG"_s : u"SpeedButton3"_s);
    auto picker = [this](const QString &name) {
        // Pickers start on today; ResetForShow later sets their calendar and date again.
        auto *d = Named(new QDateEdit(QDate::currentDate(), this), name);
        d->setDisplayFormat(u"yyyy/MM/dd"_s);
        d->setCalendarPopup(true);
        return d;
    };
    dateFrom = picker(epg ? u"datefrom"_s : u"ppgDateFrom"_s);
    dateTo = picker(epg ? u"DateTo"_s : u"PPGDateTo"_s);
    cbDateFrom = NamedCheckBox(epg ? u"cbDateFrom"_s : u"cbPPGDateFrom"_s, QString(), this);
    cbDateTo = NamedCheckBox(epg ? u"cbDateTo"_s : u"cbPPGDateTo"_s, QString(), this);
    // Both bounds start on, matching the enabled pickers; Filter reads whether a picker is
    // enabled, not the box.
    cbDateFrom->setChecked(true);
    cbDateTo->setChecked(true);
    // The edits span columns 1 and 2, the date rows put the picker in column 1 and its box in
    // column 2, and column 1 takes the spare width.
    form->addWidget(new QLabel(u"Channel"_s, this), 0, 0);
    form->addWidget(eChannel, 0, 1, 1, 2);
    form->addWidget(sbShowAll, 0, 3);
    form->addWidget(new QLabel(u"Search"_s, this), 1, 0);
    form->addWidget(eFilter, 1, 1, 1, 2);
    form->addWidget(sbClear, 1, 3);
    form->addWidget(new QLabel(u"Date from"_s, this), 2, 0);
    form->addWidget(dateFrom, 2, 1);
    form->addWidget(cbDateFrom, 2, 2);
    form->addWidget(new QLabel(u"Date to"_s, this), 3, 0);
    form->addWidget(dateTo, 3, 1);
    form->addWidget(cbDateTo, 3, 2);
    form->setColumnStretch(1, 1);

    grid = Named(new QTableView(this), epg ? u"dbgEPG"_s : u"dbgPPG"_s);
    grid->setModel(FModel);
    grid->setItemDelegate(new TGuideCellDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Right-to-left puts the first column at the grid's right edge, which is why ApplyWidths keeps
    // every column in view.
    grid->setLayoutDirection(Qt::RightToLeft);
    // Fixed 20-pixel rows hold the delegate's single line of text.
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->hide();
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setWordWrap(false);
    // Only the EPG grid gets a fixed pixel font; this happens before the page's event filter is
    // installed, so the first sizing is done by the ApplyWidths call below.
    if (epg) {
        QFont font(u"Tahoma"_s);
        font.setPixelSize(13);
        grid->setFont(font);
    }
    mDesc = Named(new QPlainTextEdit(this), epg ? u"mEPGDesc"_s : u"mDesc"_s);
    mDesc->setReadOnly(true);
    // The splitter name comes from the prefix, e.g. "EPGSplitter".
    splitter = Named(new QSplitter(Qt::Vertical, this), prefix + u"Splitter"_s);
    splitter->addWidget(grid);
    splitter->addWidget(mDesc);
    // Spare height goes three parts to the grid and one to the description.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->addLayout(form);
    column->addWidget(splitter, 1);
    grid->installEventFilter(this);
    // A reset replaces all rows, so the old measurements are dropped and widths fall back to
    // patterns and captions.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        FWidest.clear();
        ApplyWidths();
    });
    // Newly fetched rows can only widen the fixed columns; MeasureRows never narrows them.
    connect(FModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { MeasureRows(first, last); });
    // First sizing, with the EPG font already set.
    ApplyWidths();

    // Typing runs the search once it pauses, not at every key.
    FTyping = new QTimer(this);
    // Each keystroke restarts the single-shot wait, so only the last pause of TypingPauseMs
    // triggers a search.
    FTyping->setSingleShot(true);
    FTyping->setInterval(TypingPauseMs);
    connect(FTyping, &QTimer::timeout, this, &TGuidePage::Filter);
    for (QLineEdit *edit : {eChannel, eFilter}) {
        // FQuiet is set while ResetForShow changes texts, so those changes do not start the timer.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!FQuiet)
                FTyping->start();
        });
    }
    connect(FModel, &TGuideModel::opened, this, &TGuidePage::Opened);
    connect(FModel, &TGuideModel::failed, this, [this](const QString &message) {
        TMessages::ShowError(this, message);
    });
    // Date changes search at once, without the typing delay; during ResetForShow Filter returns
    // early because of FQuiet.
    connect(dateFrom, &QDateEdit::dateChanged, this, &TGuidePage::Filter);
    connect(dateTo, &QDateEdit::dateChanged, this, &TGuidePage::Filter);
    for (auto [box, edit] : {std::pair{cbDateFrom, dateFrom}, std::pair{cbDateTo, dateTo}}) {
        // clicked fires on user clicks, not on setChecked, and enables or disables the picker that
        // Filter then reads.
        connect(box, &QCheckBox::clicked, this, [this, box, edit] {
            edit->setEnabled(box->isChecked());
            Filter();
        });
    }
    // setText starts the typing timer through textChanged, but Filter stops it and searches at
    // once.
    connect(sbShowAll, &QToolButton::clicked, this, [this] { SetFilterText(eChannel, QString()); });
    connect(sbClear, &QToolButton::clicked, this, [this] { SetFilterText(eFilter, QString()); });
    // Every move of the current row refreshes the description and re-emits currentRowChanged.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TGuidePage::AfterScroll);
    connect(grid, &QTableView::doubleClicked, this, [this] {
        if (CurrentRowIndex() >= 0)
            PlayRow(CurrentRow());
    });
    // Enter reaches the same play path as a double click; both require a current row.
    grid->installEventFilter(new TEnterFilter(grid, [this] {
        if (CurrentRowIndex() >= 0)
            PlayRow(CurrentRow());
    }));
}

// Returns -1 when the grid has no current index, e.g. while it is empty.
int TGuidePage::CurrentRowIndex() const
{
    const QModelIndex current = grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QSqlRecord TGuidePage::CurrentRow() const
{
    const int row = CurrentRowIndex();
    // With no row, an empty record is returned, which callers test with isEmpty.
    return row < 0 ? QSqlRecord() : FModel->Row(row);
}

namespace {
// Room around a cell's text: the 3 pixels the cell is written at, as much on the other
// side, and the grid line.
constexpr int kCellPadding = 3 + 3 + 1;

// The widest text a column of stored times or dates can show: the pattern with its
// digits replaced by the font's widest one.
int PatternWidth(const QFontMetrics &metrics, const QString &pattern)
{
    // Starting at '0' and replacing only on a strictly wider advance keeps the first of several
    // equally wide digits; if '4' is widest, "00:00:00" is measured as "44:44:44".
    QChar widest = u'0';
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    QString text = pattern;
    text.replace(u'0', widest);
    return metrics.horizontalAdvance(text);
}

// What the stored values of a field look like at their widest.
QString FieldPattern(const QString &field, bool epg)
{
    // Only these three fields have a pattern; other fixed columns are sized from captions and row
    // texts alone.
    if (field == u"EDate"_s)
        return u"0000/00/00"_s;
    if (field == u"ETime"_s)
        return u"00:00:00"_s;
    if (field == u"EDuration"_s)
        return epg ? u"000:00"_s : u"00:00:00"_s;
    return {};
}
} // namespace

// For each fixed column, takes the larger of the stored widest and the advances of rows first to
// last; stretched columns are skipped. ApplyWidths runs only when some column grew, so fetched
// rows that fit cause no relayout.
void TGuidePage::MeasureRows(int first, int last)
{
    const QFontMetrics metrics = grid->fontMetrics();
    bool wider = false;
    for (int c = 0; c < FModel->columnCount(); ++c) {
        if (FStretch.value(c))
            continue;
        // A column not yet measured reads 0 from the hash.
        int widest = FWidest.value(c);
        for (int r = first; r <= last; ++r)
            widest = std::max(widest, metrics.horizontalAdvance(FModel->index(r, c).data().toString()));
        if (widest > FWidest.value(c)) {
            FWidest.insert(c, widest);
            wider = true;
        }
    }
    if (wider)
        ApplyWidths();
}

void TGuidePage::ApplyWidths()
{
    QHeaderView *header = grid->horizontalHeader();
    const QFontMetrics metrics = grid->fontMetrics();
    const bool epg = FModel->Kind() == TGuideModel::TKind::EPG;
    int fixed = 0;
    int stretched = 0;
    int widestCaption = 0; // the stretched columns share alike
    for (int c = 0; c < FModel->columnCount(); ++c) {
        // Clamped at zero so a negative hint cannot shrink a sum.
        const int caption = std::max(0, header->sectionSizeHint(c));
        if (FStretch.value(c)) {
            header->setSectionResizeMode(c, QHeaderView::Stretch);
            ++stretched;
            // Stretched columns share the leftover width equally, so the minimum width must give
            // each of them the widest stretched caption.
            widestCaption = std::max(widestCaption, caption);
            continue;
        }
        const QString pattern = FieldPattern(FModel->ColumnField(c), epg);
        const int text = std::max(pattern.isEmpty() ? 0 : PatternWidth(metrics, pattern),
                                  FWidest.value(c));
        // For example, a 60-pixel text needs 67 pixels with padding, and a caption hint of 80 wins
        // over that.
        const int width = std::max(caption, text + kCellPadding);
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, width);
        fixed += width;
    }
    // The panel never gets so narrow that a whole column leaves the grid: in a
    // right-to-left grid the dates and channels would be the ones scrolled away.
    grid->setMinimumWidth(fixed + stretched * widestCaption + 2 * grid->frameWidth()
                          + grid->verticalScrollBar()->sizeHint().width());
}

bool TGuidePage::eventFilter(QObject *watched, QEvent *event)
{
    // These events measure all read rows afresh from zero, which is the only path by which a
    // column can become narrower.
    if (watched == grid
        && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::Show)) {
        // A new font or style sheet measures the texts again.
        FWidest.clear();
        if (FModel->rowCount() > 0)
            MeasureRows(0, FModel->rowCount() - 1);
        ApplyWidths();
    }
    // The event is always passed on; nothing is filtered out here.
    return QWidget::eventFilter(watched, event);
}

void TGuidePage::Filter()
{
    // Stopping the timer means a direct call, from a date change or SetFilterText, is not followed
    // by a second search when pending typing times out.
    FTyping->stop();
    if (FQuiet)
        return;
    TDMCommon &dm = FHost.GuideDM();
    // Without a connection nothing is sent, and FLastClause stays as it was.
    if (!dm.connected())
        return;
    mDesc->clear();
    TGuideFilter filter;
    filter.Channel = eChannel->text();
    filter.Search = eFilter->text();
    // A picker disabled by its check box leaves that bound unset.
    if (dateFrom->isEnabled())
        filter.From = dateFrom->date();
    if (dateTo->isEnabled())
        filter.To = dateTo->date();
    const TSqlCondition clause = Clause(filter);
    // An unchanged condition sends nothing and leaves FSent as it was, which StatementsSent
    // reports.
    if (FLastClause && SameCondition(*FLastClause, clause))
        return;
    const TSqlStatement statement = Statement(dm.statements(), clause);
    FStatement = statement;
    FLastClause = clause;
    ++FSent;
    // A new statement starts on the first row; only Refresh asks for another.
    FRestoreRow = 0;
    // Read in the background: the window goes on while the statement runs.
    FModel->Open(dm.unic(), statement);
    // The description and listeners are updated now rather than waiting for rows.
    AfterScroll();
}

void TGuidePage::SetFilterText(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    Filter();
}

bool TGuidePage::Busy() const
{
    // True while a typed search is still pending or the model is reading.
    return FTyping->isActive() || FModel->Reading();
}

void TGuidePage::Opened()
{
    // For example, FRestoreRow 5 with 3 rows gives row 2; with no rows the result is -1 and no row
    // is selected.
    const int row = std::min(FRestoreRow, FModel->rowCount() - 1);
    if (row >= 0)
        grid->setCurrentIndex(FModel->index(row, 0));
    AfterScroll();
}

void TGuidePage::Refresh()
{
    // There is nothing to read again before the first statement or while the model is closed.
    if (!FModel->IsOpen() || FStatement.Sql.isEmpty())
        return;
    // With no current row, -1 becomes 0.
    FRestoreRow = std::max(0, CurrentRowIndex());
    // The same statement is reused, so FSent and FLastClause do not change; row index 4 passes 5,
    // the number of rows up to and including it.
    FModel->Open(FHost.GuideDM().unic(), FStatement, FRestoreRow + 1);
}

void TGuidePage::ResetForShow(const QString &channel, const QString &channelBoxText)
{
    Q_UNUSED(channel);
    // The pickers show the display calendar; the clause converts as each guide needs.
    const QCalendar calendar(ShamsiMode() ? QCalendar::System::Jalali
                                          : QCalendar::System::Gregorian);
    // While FQuiet is set, the timer and Filter ignore the changes below, so the single Filter at
    // the end sends at most one statement.
    FQuiet = true;
    for (QDateEdit *edit : {dateFrom, dateTo}) {
        edit->setCalendar(calendar);
        edit->setDate(QDate::currentDate());
    }
    eFilter->clear();
    // An empty channel box leaves the channel edit as it was.
    if (!channelBoxText.isEmpty())
        eChannel->setText(channelBoxText);
    FQuiet = false;
    Filter();
}

void TGuidePage::AfterScroll()
{
    const QSqlRecord row = CurrentRow();
    // With no current row, the description is emptied.
    if (row.isEmpty()) {
        mDesc->clear();
    } else {
        // The direction is set from the title before the text goes in.
        SetDescriptionDirection(Text(row, u"Title"_s));
        ShowDescription(row);
    }
    emit currentRowChanged();
}

void TGuidePage::SetDescriptionDirection(const QString &title)
{
    if (title.isEmpty())
        return;
    // Only the first character decides the direction, by comparing its code with the fixed bound
    // 130.
    const bool leftToRight = title.at(0).unicode() <= 130;
    const Qt::LayoutDirection direction = leftToRight ? Qt::LeftToRight : Qt::RightToLeft;
    mDesc->setLayoutDirection(direction);
    // The widget's layout direction alone does not move the text; the document's default option
    // sets both direction and alignment.
    QTextOption option = mDesc->document()->defaultTextOption();
    option.setTextDirection(direction);
    option.setAlignment(leftToRight ? Qt::AlignLeft : Qt::AlignRight);
    mDesc->document()->setDefaultTextOption(option);
}

bool TGuidePage::EditRow(const QString &title, const QString &table, const QString &date,
                         const QString &markIn, const QString &duration, const QString &epgId,
                         int rowId, const QString &channel)
{
    // Without an editor nothing is stored or refreshed.
    if (!FEditor)
        return false;
    // The grid is read again only when the editor reports the row stored, and the current row is
    // kept.
    const bool stored = FEditor->DoActive(channel, title, table, date, markIn, duration, epgId,
                                          rowId, ShamsiMode(), FHost.UserID());
    if (stored)
        Refresh();
    return stored;
}

// ---- EPG -----------------------------------------------------------------------------

TEPGPage::TEPGPage(TGuideHost &host, QWidget *parent)
    : TGuidePage(host, TGuideModel::TKind::EPG, u"EPG"_s, parent)
{
    setObjectName(u"EPGPage"_s);
}

TSqlCondition TEPGPage::Clause(const TGuideFilter &filter) const { return EPGFilterClause(filter); }

TSqlStatement TEPGPage::Statement(const TStatements &statements, const TSqlCondition &clause) const
{
    return statements.BrowseEPG(clause);
}

void TEPGPage::ShowDescription(const QSqlRecord &row)
{
    // The description, then a fixed label line, then the keywords.
    mDesc->setPlainText(Text(row, u"Description"_s) + u"\n\u06A9\u0644\u06CC\u062F\u0648\u0627\u0698\u0647 : \n"_s
                        + Text(row, u"KeyWords"_s));
}

bool TEPGPage::CurrentRowInFuture() const
{
    const QSqlRecord row = CurrentRow();
    if (row.isEmpty())
        return false;
    // A plain string compare orders these correctly because both sides use the same zero-padded,
    // year-first layout.
    const QString start = Text(row, u"EDate"_s) + u' ' + Text(row, u"ETime"_s);
    return start > FHost.Now_().toString(u"yyyy/MM/dd HH:mm:ss"_s);
}

void TEPGPage::PlayRow(const QSqlRecord &row)
{
    const QString date = Text(row, u"EDate"_s);
    // An empty date leaves only a leading space before the time.
    const QString entryText = (date.isEmpty() ? QString() : DateStrToFolderDate(date)) + u' '
        + Text(row, u"ETime"_s);
    // CurrentEPG is assigned before the check, so an unresolved play leaves it empty.
    CurrentEPG = FHost.ChannelOfGuideCode(RowGuideCode(row));
    if (CurrentEPG.isEmpty()) {
        TMessages::ShowError(this, u"EPGID not defined!"_s);
        return;
    }
    QDateTime start;
    try {
        // A date that does not convert shows the converter's message and plays nothing.
        start = DisplayStrToDateTime(entryText);
    } catch (const EConvertError &error) {
        TMessages::ShowError(this, QString::fromStdString(error.what()));
        return;
    }
    QDateTime end;
    try {
        // A length that does not convert leaves end as a null QDateTime.
        end = start.addSecs(MinSecStrToSeconds(Text(row, u"EDuration"_s)));
    } catch (const EConvertError &) {
        // No length: the mark-out follows the stream.
    }
    // true makes the channel box follow the played channel.
    FHost.PlayProgramme(CurrentEPG, entryText, start, end, true);
}

void TEPGPage::N11Click()
{
    const QSqlRecord row = CurrentRow();
    // The search box takes the row's title and searches at once.
    if (!row.isEmpty())
        SetFilterText(eFilter, Text(row, u"Title"_s));
}

void TEPGPage::acRecordEPGExecute()
{
    // Only programmes that start after now are recorded; otherwise the call silently does nothing.
    if (!CurrentRowInFuture())
        return;
    const QSqlRecord row = CurrentRow();
    // The programme's own channel, found by its guide code.
    const QString channel = FHost.ChannelOfGuideCode(RowGuideCode(row));
    if (channel.isEmpty()) {
        TMessages::ShowError(this, u"EPGID not defined!"_s);
        return;
    }
    const QString when = DateStrToFolderDate(Text(row, u"EDate"_s)) + u' ' + Text(row, u"ETime"_s);
    const QDateTime start = DisplayStrToDateTime(when);
    // The recording asks for one second more than the stored length.
    const int seconds = MinSecStrToSeconds(Text(row, u"EDuration"_s)) + 1;
    FHost.RecordProgramme(channel, FHost.ChannelValue(channel, u"Url"_s), start, seconds);
}

void TEPGPage::acEditEPGExecute()
{
    // A set but disabled edit action blocks editing; with no action set, nothing blocks it.
    if (FEditAction && !FEditAction->isEnabled())
        return;
    const QSqlRecord row = CurrentRow();
    if (row.isEmpty())
        return;
    const QString date = Text(row, u"EDate"_s);
    // The row keeps its own guide code: editing never moves it to another channel.
    EditRow(u"EPG"_s, u"T_EPG"_s, date.isEmpty() ? QString() : DateStrToFolderDate(date),
            Text(row, u"ETime"_s), Text(row, u"EDuration"_s), RowGuideCode(row),
            row.value(u"ID"_s).toInt(), Text(row, u"CName"_s));
}

namespace {
// The current-time label: its date line and its time line.
std::pair<QString, QString> DateAndTime(const QString &label)
{
    // simplified turns the newline and any runs of spaces into single spaces, so "date\ntime"
    // splits into two parts; a missing part comes back empty.
    const QStringList parts = label.simplified().split(u' ');
    return {parts.value(0), parts.value(1)};
}
} // namespace

void TEPGPage::NewEPG1Click()
{
    // A new row takes its date and time from the current-time label and its length from the
    // mark-out label. rowId -1 marks it as new, and its guide code is the channel's EPGID column.
    const auto [date, time] = DateAndTime(FHost.CurrentTimeText());
    const QString channel = FHost.ChannelBoxText();
    EditRow(u"EPG"_s, u"T_EPG"_s, date, time, MarkOutToMinSec(FHost.MarkOutText()),
            FHost.ChannelValue(channel, u"EPGID"_s), -1, channel);
}

// ---- PPG -----------------------------------------------------------------------------

TPPGPage::TPPGPage(TGuideHost &host, QWidget *parent)
    : TGuidePage(host, TGuideModel::TKind::PPG, u"PPG"_s, parent)
{
    setObjectName(u"PPGPage"_s);
}

TSqlCondition TPPGPage::Clause(const TGuideFilter &filter) const { return PPGFilterClause(filter); }

TSqlStatement TPPGPage::Statement(const TStatements &statements, const TSqlCondition &clause) const
{
    return statements.BrowsePPG(clause);
}

void TPPGPage::ShowDescription(const QSqlRecord &row)
{
    // Fixed labels, each followed by its field's value on its own line.
    mDesc->setPlainText(u"\u0646\u0648\u0639 \u0642\u0631\u0627\u0631\u062F\u0627\u062F : "_s
                        + Text(row, u"AgreementKind"_s)
                        + u"\n\u0634\u0645\u0627\u0631\u0647 \u0642\u0631\u0627\u0631\u062F\u0627\u062F : "_s
                        + Text(row, u"AgreementNumber"_s)
                        + u"\n\u062A\u0648\u0636\u06CC\u062D\u0627\u062A : "_s
                        + Text(row, u"Description"_s)
                        + u"\n\u06A9\u0644\u06CC\u062F\u0648\u0627\u0698\u0647 : "_s
                        + Text(row, u"KeyWords"_s));
}

void TPPGPage::PlayRow(const QSqlRecord &row)
{
    // T_PPG keeps Shamsi dates; the entry shows the display calendar.
    QString entryText;
    QDateTime start;
    try {
        // In Shamsi mode the stored date is used as is; otherwise it is converted to Gregorian. A
        // failed conversion is caught by the same handler as the parse.
        const QString date = Text(row, u"EDate"_s);
        entryText = (ShamsiMode() ? date : ShamsiStrToGregorianStr(date)) + u' '
            + Text(row, u"ETime"_s);
        start = DisplayStrToDateTime(entryText);
    } catch (const EConvertError &error) {
        TMessages::ShowError(this, QString::fromStdString(error.what()));
        return;
    }
    // PPG plays on the channel in the channel box, not on a channel found from the row, and checks
    // it only after the date parsed.
    const QString channel = FHost.ChannelBoxText();
    if (channel.isEmpty()) {
        TMessages::ShowMessage(this, u"Please select a channel"_s);
        return;
    }
    // A length of 0 or one that fails to convert leaves the end null.
    const int seconds = TimeStrToSecondsOrZero(Text(row, u"EDuration"_s));
    // false keeps the channel box where it is.
    FHost.PlayProgramme(channel, entryText, start,
                        seconds > 0 ? start.addSecs(seconds) : QDateTime(), false);
}

void TPPGPage::MenuItem1Click()
{
    const QSqlRecord row = CurrentRow();
    if (!row.isEmpty())
        SetFilterText(eFilter, Text(row, u"Title"_s));
}

void TPPGPage::FilterbyPartnership1Click()
{
    const QSqlRecord row = CurrentRow();
    // Searches by the row's PPG field instead of its title.
    if (!row.isEmpty())
        SetFilterText(eFilter, Text(row, u"PPG"_s));
}

void TPPGPage::acEditPPGExecute()
{
    if (FEditAction && !FEditAction->isEnabled())
        return;
    const QSqlRecord row = CurrentRow();
    if (row.isEmpty())
        return;
    // The stored EDate goes in unchanged, and the duration is converted from "hh:mm:ss" to
    // "mmm:ss".
    EditRow(u"PPG"_s, u"T_PPG"_s, Text(row, u"EDate"_s), Text(row, u"ETime"_s),
            MarkOutToMinSec(Text(row, u"EDuration"_s)), RowGuideCode(row),
            row.value(u"ID"_s).toInt(), Text(row, u"CName"_s));
}

void TPPGPage::acNewPPGExecute()
{
    auto [date, time] = DateAndTime(FHost.CurrentTimeText());
    // T_PPG keeps Shamsi dates whatever the display calendar.
    if (!ShamsiMode() && !date.isEmpty()) {
        try {
            // The date becomes Shamsi folder form with backslashes turned into slashes; if
            // conversion fails, it stays as read.
            date = DateStrToShamsiFolder(date).replace(u'\\', u'/');
        } catch (const EConvertError &) {
        }
    }
    const QString channel = FHost.ChannelBoxText();
    EditRow(u"PPG"_s, u"T_PPG"_s, date, time, MarkOutToMinSec(FHost.MarkOutText()),
            FHost.ChannelValue(channel, u"EPGID"_s), -1, channel);
}
