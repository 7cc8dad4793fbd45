/*
 * Builds the persons-shot page: a search line with clear and new-person buttons, above a splitter
 * holding the hits grid and the picture. OpenPersonsShot finds the channel's guide code and runs
 * the hit statement through RunQuery, which reads every row, lays out the columns and selects a
 * row. Row changes restart Timer1, and its due signal loads the current hit's picture. The
 * labelling actions ask TfPersonDefine for a person, write the label through TFaceLabels and rerun
 * the same statement, keeping the selected hit where it is still listed. Init passes the snapshot
 * folders to both the picture loader and the person dialog.
 */
#include "UPersonsShotPage.h"
#include "DateFunc.h"
#include "UDMCommon.h"
#include "UMessages.h"
#include "UNamed.h"
#include "uPersonDefine.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlRecord>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Cells as the grid has always drawn them: a selected row in the colour of a pressed
// button, the text 3 pixels right of and 2 below the cell's corner.
class TShotCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QPalette &palette = option.palette;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // A selected cell is filled with the button colour at 80% brightness (darker by a factor
        // of 125); other cells use the base colour.
        painter->fillRect(option.rect, selected ? palette.color(QPalette::Button).darker(125)
                                                : palette.color(QPalette::Base));
        painter->setPen(palette.color(selected ? QPalette::ButtonText : QPalette::Text));
        // The text box is 4 pixels narrower than the cell, and the text is cut with an ellipsis to
        // fit it on one line.
        const QRect text = option.rect.adjusted(3, 2, -1, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                        text.width()));
    }
};

} // namespace

TPersonsShotPage::TPersonsShotPage(TPersonsShotContext context, QWidget *parent)
    : QWidget(parent)
    , FContext(std::move(context))
    , FLabels(FContext.DM)
    , FModel(new TPersonsShotModel(this))
{
    setToolTip(u"Persons shot : "_s);
    ePersonshotSearch = Named(new QLineEdit(this), u"ePersonshotSearch"_s);
    sbCearPersonShotFilter = Named(new QToolButton(this), u"sbCearPersonShotFilter"_s);
    sbCearPersonShotFilter->setText(u"x"_s);
    sbNewPerson = Named(new QToolButton(this), u"sbNewPerson"_s);
    sbNewPerson->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    top->addWidget(ePersonshotSearch, 1);
    top->addWidget(sbCearPersonShotFilter);
    top->addWidget(sbNewPerson);

    dbgPersonsShots = Named(new QTableView(this), u"dbgPersonsShots"_s);
    dbgPersonsShots->setModel(FModel);
    dbgPersonsShots->setItemDelegate(new TShotCellDelegate(dbgPersonsShots));
    dbgPersonsShots->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgPersonsShots->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgPersonsShots->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgPersonsShots->verticalHeader()->hide();
    dbgPersonsShots->verticalHeader()->setDefaultSectionSize(dbgPersonsShots->fontMetrics().height() + 6);
    dbgPersonsShots->setContextMenuPolicy(Qt::CustomContextMenu);
    // A valid new current row may trigger a reread and restarts the picture countdown.
    connect(dbgPersonsShots->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { CurrentRowChanged(current); });
    connect(dbgPersonsShots, &QTableView::doubleClicked, this, [this] {
        // A double-click plays the channel from the hit's start; a hit whose start cannot be read
        // is ignored.
        if (const std::optional<TFaceHit> hit = CurrentHit(); hit && hit->Start.isValid())
            emit playRequested(FChannel, hit->Start);
    });

    // Room for every column whole, and for the vertical scroll bar when the hits fill the grid.
    const TColumnWidths widths = ColumnWidths();
    // The widths used here match those RunQuery gives the columns later.
    dbgPersonsShots->setMinimumWidth(widths.ID + widths.Name + widths.Start + widths.Len
                                     + 2 * dbgPersonsShots->frameWidth()
                                     + dbgPersonsShots->verticalScrollBar()->sizeHint().width());

    imgPersonsShot = Named(new QLabel(this), u"imgPersonsShot"_s);
    imgPersonsShot->setAlignment(Qt::AlignCenter);
    imgPersonsShot->setMinimumSize(40, 40);
    // The Ignored policy keeps the label from growing to fit its pixmap, so the splitter sets its
    // size and the picture is scaled to it.
    imgPersonsShot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The page watches the label's resizes so it can rescale the picture.
    imgPersonsShot->installEventFilter(this);

    splPersonsShot = Named(new QSplitter(Qt::Vertical, this), u"splPersonsShot"_s);
    splPersonsShot->addWidget(dbgPersonsShots);
    splPersonsShot->addWidget(imgPersonsShot);
    splPersonsShot->setStretchFactor(0, 3);
    splPersonsShot->setStretchFactor(1, 2);
    splPersonsShot->setChildrenCollapsible(false);
    splPersonsShot->setSizes({300, 200}); // in proportion once the page has its size

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(top);
    column->addWidget(splPersonsShot, 1);

    Timer1 = new TDelayedPicture(this);
    connect(Timer1, &TDelayedPicture::due, this, &TPersonsShotPage::Timer1Timer);
    connect(ePersonshotSearch, &QLineEdit::textChanged, this, &TPersonsShotPage::ePersonshotSearchChange);
    connect(sbCearPersonShotFilter, &QToolButton::clicked, ePersonshotSearch, &QLineEdit::clear);

    // The person dialog is created once and reused for every labelling.
    FPersonDefine = new TfPersonDefine(FContext.DM, FContext.Now, this);
}

void TPersonsShotPage::Init(const QString &snapShotsSource, const QString &snapShotsDestination)
{
    FPictures.Init(snapShotsSource, snapShotsDestination);
    FPersonDefine->Init(snapShotsSource, snapShotsDestination);
}

void TPersonsShotPage::BindActions(QAction *acNewPerson, QAction *acAssignePerson, QMenu *pmPersonShuts)
{
    sbNewPerson->setDefaultAction(acNewPerson);
    connect(acNewPerson, &QAction::triggered, this, &TPersonsShotPage::acNewPersonExecute);
    connect(acAssignePerson, &QAction::triggered, this, &TPersonsShotPage::acAssignePersonExecute);
    connect(dbgPersonsShots, &QWidget::customContextMenuRequested, pmPersonShuts,
            [this, pmPersonShuts](const QPoint &pos) {
                // The request's position is in viewport coordinates, so it is mapped from the
                // viewport.
                pmPersonShuts->popup(dbgPersonsShots->viewport()->mapToGlobal(pos));
            });
}

void TPersonsShotPage::ePersonshotSearchChange()
{
    OpenPersonsShot();
}

void TPersonsShotPage::OpenPersonsShot()
{
    // Without a database connection nothing changes, and the grid keeps what it shows.
    if (!FContext.DM.connected())
        return;
    const QString channel = FContext.Channel();
    const QString epgId = FContext.ChannelValue(channel, u"EPGID"_s);
    if (epgId.isEmpty()) {
        // A channel without a guide code has no hits; the grid closes.
        if (!channel.isEmpty()) {
            FModel->clear();
            FChannel.clear();
            Timer1->Stop();
            TMessages::ShowMessage(this, u"PPGID is not valid!"_s);
        }
        return;
    }
    // -1 selects the first row. When building the statement throws (an invalid date), RunQuery is
    // not reached and FChannel keeps its old value.
    RunQuery(PersonsShotStatement(FContext.DM.statements(), epgId, ePersonshotSearch->text(),
                                  FContext.DateText()),
             -1);
    FChannel = channel;
}

void TPersonsShotPage::RunQuery(const TSqlStatement &statement, int keepHitId)
{
    FStatement = statement;
    // While the flag is set, CurrentRowChanged does not reread, which would otherwise happen when
    // row 0 is selected below. The guard clears the flag even when the query throws.
    FRereading = true;
    auto done = qScopeGuard([this] { FRereading = false; });
    FModel->setQuery(FContext.DM.Query(statement));
    // Read to the end: a statement left open on a SQLite file keeps the recogniser and the
    // guide feeder from writing to it.
    while (FModel->canFetchMore())
        FModel->fetchMore();
    FModel->SetTitles();
    dbgPersonsShots->setColumnHidden(TPersonsShotModel::colImgAddress, true);
    QHeaderView *header = dbgPersonsShots->horizontalHeader();
    // Shown in the order ID, PersonName, Start, Len.
    if (header->visualIndex(TPersonsShotModel::colPersonName) != 1)
        header->moveSection(header->visualIndex(TPersonsShotModel::colPersonName), 1);
    const TColumnWidths widths = ColumnWidths();
    dbgPersonsShots->setColumnWidth(TPersonsShotModel::colID, widths.ID);
    dbgPersonsShots->setColumnWidth(TPersonsShotModel::colStart, widths.Start);
    dbgPersonsShots->setColumnWidth(TPersonsShotModel::colEnd, widths.Len);
    // The name takes what the others leave, so no scroll bar shows.
    header->setSectionResizeMode(TPersonsShotModel::colPersonName, QHeaderView::Stretch);
    // Row 0 is the default, so a keepHitId of -1, or one no longer listed, lands on the first row.
    int row = 0;
    if (keepHitId >= 0) {
        // Fetched on demand: look only through the rows read so far.
        for (int r = 0; r < FModel->rowCount(); ++r) {
            if (FModel->record(r).value(TPersonsShotModel::colID).toInt() == keepHitId) {
                row = r;
                break;
            }
        }
    }
    if (FModel->rowCount() > 0) {
        // Setting the current index makes the row current, which restarts Timer1 without a reread,
        // because FRereading is still set.
        dbgPersonsShots->setCurrentIndex(FModel->index(row, TPersonsShotModel::colID));
    } else {
        // With no rows, the countdown stops and the old picture goes away.
        Timer1->Stop();
        FPicture = QImage();
        imgPersonsShot->clear();
    }
}

TPersonsShotPage::TColumnWidths TPersonsShotPage::ColumnWidths() const
{
    const QHeaderView *header = dbgPersonsShots->horizontalHeader();
    auto caption = [header](const QString &text) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = text;
        // A caption's width is what the style needs for a header section showing that text.
        return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
    };
    // A cell's text is drawn 3 pixels in; a little air after it.
    const QFontMetrics cells = dbgPersonsShots->fontMetrics();
    auto cell = [&cells](const QString &text) { return cells.horizontalAdvance(text) + 3 + 4; };
    // Each width is the largest of a floor, the caption's width and a sample cell. If "00000"
    // measures 35 pixels, the ID cell needs 35 + 7 = 42, and the ID column is the larger of 42 and
    // its caption's width.
    return {std::max({40, caption(u"ID"_s), cell(u"00000"_s)}),
            std::max({100, caption(u"PersonName"_s)}),
            std::max(caption(u"Start"_s), cell(u"0000/00/00 00:00:00"_s)),
            std::max({30, caption(u"Len"_s), cell(u"0000"_s)})};
}

void TPersonsShotPage::Reread()
{
    // Nothing has been queried yet.
    if (FStatement.Sql.isEmpty())
        return;
    const std::optional<TFaceHit> hit = CurrentHit();
    // The current hit's id is passed on so that the same hit is selected again after the reread.
    RunQuery(FStatement, hit ? hit->ID : -1);
}

std::optional<TFaceHit> TPersonsShotPage::CurrentHit() const
{
    const QModelIndex current = dbgPersonsShots->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    // Values come from the model's record, so they are raw column values and not the display texts
    // of data().
    const QSqlRecord row = FModel->record(current.row());
    TFaceHit hit;
    hit.ID = row.value(TPersonsShotModel::colID).toInt();
    hit.Start = FieldDateTime(row.value(TPersonsShotModel::colStart));
    hit.ImgAddress = row.value(TPersonsShotModel::colImgAddress).toString();
    hit.PersonName = row.value(TPersonsShotModel::colPersonName).toString();
    return hit;
}

void TPersonsShotPage::CurrentRowChanged(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    // Back on the newest hit: what the recogniser wrote since comes in first.
    if (current.row() == 0 && !FRereading)
        Reread();
    // Every row change restarts the countdown, so fast scrolling loads only the picture of the row
    // where the selection stops.
    Timer1->Restart();
}

void TPersonsShotPage::Timer1Timer()
{
    const std::optional<TFaceHit> hit = CurrentHit();
    if (!hit)
        return;
    FPicture = FPictures.Load(hit->ImgAddress);
    const bool known = !FPicture.isNull();
    // A missing or unreadable picture shows the placeholder, and pictureShown then carries an
    // empty path.
    if (!known)
        FPicture = TFacePictures::UnKnown();
    ShowPicture();
    emit pictureShown(known ? FPictures.LocalFile(hit->ImgAddress) : QString());
}

void TPersonsShotPage::ShowPicture()
{
    if (FPicture.isNull()) {
        imgPersonsShot->clear();
        return;
    }
    // The image is scaled from the stored full picture each time, so repeated resizes do not
    // degrade it.
    imgPersonsShot->setPixmap(QPixmap::fromImage(FPicture.scaled(
        imgPersonsShot->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool TPersonsShotPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgPersonsShot && event->type() == QEvent::Resize)
        ShowPicture();
    // The base filter's result is returned, so the label still receives its resize.
    return QWidget::eventFilter(watched, event);
}

void TPersonsShotPage::acAssignePersonExecute()
{
    Label(false);
}

void TPersonsShotPage::acNewPersonExecute()
{
    Label(true);
}

void TPersonsShotPage::Label(bool newPerson)
{
    const std::optional<TFaceHit> hit = CurrentHit();
    if (!hit)
        return;
    QString personName;
    QDateTime updateHistory;
    // DoActive fills in the person's name and from-time; -1 ends the action with nothing written.
    const int personId = FPersonDefine->DoActive(personName, updateHistory, newPerson);
    if (personId == -1)
        return;
    // A new person is labelled through the hit's picture path, and an existing person through the
    // hit id.
    if (newPerson)
        FLabels.LabelNew(hit->ID, personId, personName, hit->ImgAddress, updateHistory);
    else
        FLabels.Assign(hit->ID, personId, personName, updateHistory);
    // The reread shows the new label in the grid and keeps the hit selected if it is still listed.
    Reread();
}
