/*
 * Keeps a timer list window for one recorder and channel in step with an SVDRP connection.
 * Commands go out through Send, which queues their kind in FPending. OnReply routes each answer
 * line by the oldest queued kind to the channel handler, the list handler or the status line, and
 * drops that kind at the answer's last line. Connecting sends the channel query first; CurrentTV,
 * filled from its answer, is what InitSVDRPSocket waits for and what AddTimer names new timers
 * after. An accepted change asks for the whole list again, and the list handler adds, updates and
 * removes rows to match it.
 */
#include "uSVDRStatus.h"
#include "UItemWidth.h"
#include "Common.h"
#include "DateFunc.h"
#include "UMessages.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// These texts are both what the Status column shows and what the handlers compare it with, so
// changing one changes both; the activate button also shows them as its label for the opposite
// state.
const QString sActive = u"Active"_s;
const QString sUnActive = u"UnActive"_s;
const QString sRunning = u"Running"_s;

// Row columns: the caption ("Start") is column 0, sub-item N is column N + 1.
constexpr int Col(int subItem) { return subItem + 1; }


// The width a caption needs. Only the sorted column shows the sort arrow; the header's
// own hint keeps room for it in every column.
int CaptionWidth(const QTreeWidget *list, int column)
{
    const QHeaderView *header = list->header();
    if (column == header->sortIndicatorSection())
        return header->sectionSizeHint(column);
    // Any other column is measured from an option that holds only its caption, so its width leaves
    // out the arrow it never shows.
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = column;
    option.text = list->headerItem()->text(column);
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}
} // namespace

// Builds the list, status line, actions and buttons, then wires each button to its action so a
// click and a key run the same slot, and links the client's signals to the reply handlers.
TfmSVDRStatus::TfmSVDRStatus(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"fmSVDRStatus"_s);
    setWindowTitle(u"Status"_s);
    setMinimumWidth(440);
    setFont(QFont(u"Tahoma"_s, 8));

    lv = new QTreeWidget(this);
    lv->setObjectName(u"lv"_s);
    lv->setRootIsDecorated(false);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Thirteen captions: column 0 is Start and the rest are the sub-items siEnd to siStr shifted
    // by one through Col; the last holds the raw timer text and stays hidden.
    lv->setHeaderLabels({u"Start"_s, u"End"_s, u"Status"_s, u"Date"_s, u"Sat"_s, u"Sun"_s,
                         u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"ID"_s, u"Str"_s});
    lv->setColumnHidden(Col(siStr), true);
    lv->header()->setSectionsClickable(false);
    lv->setSortingEnabled(true);
    lv->sortByColumn(0, Qt::AscendingOrder);
    // The designed widths are the least; each column widens to its caption and the widest
    // text it can hold in the list's font and style (a fixed font may not exist here).
    const int widths[] = {40, 40, 55, 70, 34, 34, 34, 34, 34, 34, 34, 30};
    const QString yes = u"Yes"_s;
    const QStringList texts[] = {
        {u"00:00"_s}, {u"00:00"_s}, {sActive, sUnActive, sRunning},
        {u"0000/00/00"_s, u"0000\\00\\00"_s, u"Daily"_s, u"Weekly"_s},
        {yes}, {yes}, {yes}, {yes}, {yes}, {yes}, {yes}, {u"999"_s}};
    // Polishing first applies the style and font the list will draw with, so the widths below are
    // measured as they will be shown.
    lv->ensurePolished();
    int listWidth = 0;
    // Only the twelve visible columns are measured; listWidth sums them so the window can open
    // wide enough to show them all.
    for (int i = 0; i < int(std::size(widths)); ++i) {
        int width = std::max(widths[i], CaptionWidth(lv, i));
        for (const QString &text : texts[i])
            width = std::max(width, ItemCellWidth(lv, text));
        lv->setColumnWidth(i, width);
        listWidth += width;
    }
    // The selection stays visible while another control has the focus.
    QPalette palette = lv->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    lv->setPalette(palette);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(u"Edit1"_s);
    Edit1->setReadOnly(true);
    Edit1->setFrame(false);
    Edit1->setFocusPolicy(Qt::ClickFocus);

    acactiveUnactive = new QAction(u"Active/UnActive"_s, this);
    acactiveUnactive->setObjectName(u"acactiveUnactive"_s);
    acactiveUnactive->setToolTip(u"Active/Unactive timer"_s);
    acactiveUnactive->setShortcut(QKeySequence(Qt::Key_Space));
    // Space, Delete and Escape fire only while this window or one of its children has the focus,
    // not from other windows.
    acactiveUnactive->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(acactiveUnactive);
    acDelete = new QAction(u"Delete"_s, this);
    acDelete->setObjectName(u"acDelete"_s);
    acDelete->setToolTip(u"Delete timer"_s);
    acDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    acDelete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(acDelete);
    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(escape);

    sbActiveDeacive = new QPushButton(acactiveUnactive->text(), this);
    sbActiveDeacive->setObjectName(u"sbActiveDeacive"_s);
    sbActiveDeacive->setToolTip(acactiveUnactive->toolTip());
    spDelete = new QPushButton(acDelete->text(), this);
    spDelete->setObjectName(u"spDelete"_s);
    spDelete->setToolTip(acDelete->toolTip());
    bbRefresh = new QPushButton(u"Refresh"_s, this);
    bbRefresh->setObjectName(u"bbRefresh"_s);
    bbOk = new QPushButton(u"Ok"_s, this);
    bbOk->setObjectName(u"bbOk"_s);
    for (QPushButton *button : {sbActiveDeacive, spDelete, bbRefresh, bbOk})
        button->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lv, 1);
    layout->addWidget(Edit1);
    auto *panel = new QHBoxLayout;
    panel->setContentsMargins(4, 4, 4, 4);
    panel->addWidget(sbActiveDeacive);
    panel->addWidget(spDelete);
    panel->addStretch();
    panel->addWidget(bbRefresh);
    panel->addWidget(bbOk);
    layout->addLayout(panel);
    // The window is at least 520 wide, wider when the measured columns plus the list's two frame
    // edges need more; the height starts at 260.
    resize(std::max(520, listWidth + 2 * lv->frameWidth()), 260);

    connect(acactiveUnactive, &QAction::triggered, this, &TfmSVDRStatus::acactiveUnactiveExecute);
    connect(acDelete, &QAction::triggered, this, &TfmSVDRStatus::acDeleteExecute);
    connect(escape, &QAction::triggered, this, &QWidget::hide);
    connect(sbActiveDeacive, &QPushButton::clicked, acactiveUnactive, &QAction::trigger);
    connect(spDelete, &QPushButton::clicked, acDelete, &QAction::trigger);
    connect(bbRefresh, &QPushButton::clicked, this, &TfmSVDRStatus::RefreshList);
    connect(bbOk, &QPushButton::clicked, this, &QWidget::hide);
    connect(lv, &QTreeWidget::itemSelectionChanged, this, &TfmSVDRStatus::RefreshActions);

    connect(&FClient, &TSvdrpClient::connected, this, &TfmSVDRStatus::OnConnected);
    connect(&FClient, &TSvdrpClient::reply, this, &TfmSVDRStatus::OnReply);
    connect(&FClient, &TSvdrpClient::disconnected, this, &TfmSVDRStatus::OnDisconnected);
    connect(&FClient, &TSvdrpClient::error, this, &TfmSVDRStatus::OnError);
}

TfmSVDRStatus::~TfmSVDRStatus() = default;

bool TfmSVDRStatus::IsConnected() const
{
    return FClient.IsConnected();
}

bool TfmSVDRStatus::ReadTarget(const QString &url, QString &host, int &port, QString &channel)
{
    QString rest = url;
    CutToken(rest, u"//"_s);
    host = CutToken(rest, u":"_s);
    const QString portText = CutToken(rest, u"/"_s);
    bool ok = false;
    // The URL carries the recorder's port plus 1000, so a port text of 7419 gives 6419; a text
    // that is no number leaves ok false.
    port = portText.toInt(&ok) - 1000;
    if (!ok) {
        TMessages::ShowError(this, u"'%1' is not a valid integer value"_s.arg(portText));
        return false;
    }
    channel = rest;
    return true;
}

void TfmSVDRStatus::InitSVDRPSocket(const QString &Str)
{
    // Already connected: there is nothing to do and no wait for the channel name.
    if (FClient.IsConnected())
        return;
    // While a connection is under way the target stays as it is and only the wait below runs.
    if (!FClient.IsConnecting()) {
        QString host, channel;
        int port = 0;
        if (!ReadTarget(Str, host, port, channel))
            return;
        FHost = host;
        FPort = port;
        FChannelID = channel;
        // Rows of an earlier target are dropped before connecting to the new one.
        Clear();
        FClient.Connect(FHost, FPort);
    }
    // CurrentTV is filled once OnConnected's channel query is answered and emptied by
    // OnDisconnected, so the wait ends early on a name or after 5000 ms without one.
    SvdrpWaitUntil([this] { return !CurrentTV.isEmpty(); }, 5000);
}

void TfmSVDRStatus::RefreshList()
{
    Clear();
    if (FHost.isEmpty())
        Edit1->setText(u"No recorder to ask: play a channel live first."_s);
    if (FClient.IsConnected()) {
        // Connected: the list is asked for at once.
        Send(TCommand::Lstt, SvdrpListTimers());
    } else if (!FHost.isEmpty()) {
        // The list is asked for as soon as the connection stands.
        FListOnConnect = true;
        if (!FClient.IsConnecting())
            FClient.Connect(FHost, FPort);
    }
    // A predicate that never holds makes this a fixed pause of 100 ms, giving a quick answer the
    // chance to fill the list before the window shows.
    SvdrpWaitUntil([] { return false; }, 100);
    if (isHidden())
        show();
    raise();
    activateWindow();
    QCoreApplication::processEvents();
}

bool TfmSVDRStatus::AddTimer(const QString &sweekDay, const QString &sStart, const QString &sEnd)
{
    // A previous change's answer is dropped so the wait below ends only on the answer to this
    // timer.
    FChangeAnswer.reset();
    // The client is called directly, not through Send, so a failed send can be reported; the kind
    // is queued only after the command went out, keeping FPending in step with the replies.
    if (!FClient.Send(SvdrpNewTimer(FChannelID, sweekDay, sStart, sEnd, CurrentTV))) {
        FLastAnswer = u"Not connected to the recorder"_s;
        return false;
    }
    FPending.append(TCommand::Change);
    if (!SvdrpWaitUntil([this] { return FChangeAnswer.has_value(); }, 5000)) {
        FLastAnswer = u"The recorder did not answer"_s;
        return false;
    }
    FLastAnswer = SvdrpStatusText(*FChangeAnswer);
    // Only code 250 counts as confirmed; FLastAnswer holds the text of whatever was answered.
    return FChangeAnswer->Code == 250;
}

int TfmSVDRStatus::AddStatus(const QString &str)
{
    QString line = str;
    // The first three characters are the reply code; a '-' after them marks a line that more lines
    // follow.
    line.remove(0, 3);
    if (line.startsWith(u'-'))
        line.remove(0, 1);
    line = line.trimmed();
    // For "250-3 1:7:2027-03-21:2200:2300:99:99:News:" the fields read id 3, flags 1, channel 7,
    // day 2027-03-21, start 2200 and stop 2300, and CurrentTV becomes News.
    const QString id = CutToken(line, u" "_s);
    const QString flags = CutToken(line, u":"_s);
    const QString channel = CutToken(line, u":"_s);
    bool isNumber = false;
    const int number = id.toInt(&isNumber);
    // Non-numeric ids and lines of other channels return -1 before anything is written, leaving
    // both the list and CurrentTV as they were.
    if (!isNumber || channel != FChannelID)
        return -1;
    const QString day = CutToken(line, u":"_s);
    QString start = CutToken(line, u":"_s);
    QString stop = CutToken(line, u":"_s);
    CutToken(line, u":"_s); // priority
    CutToken(line, u":"_s); // lifetime
    CurrentTV = CutToken(line, u":"_s);

    // Four digits become HH:MM, as 2200 gives 22:00; this form sorts in time order in the Start
    // column.
    start = start.left(2) + u':' + start.mid(2, 2);
    stop = stop.left(2) + u':' + stop.mid(2, 2);

    // Sorting would move the row while its columns are written.
    lv->setSortingEnabled(false);
    // A row with the same id is reused, so listing again updates rows in place instead of adding
    // duplicates.
    QTreeWidgetItem *row = FindRow(id);
    if (!row)
        row = new QTreeWidgetItem(lv, QStringList(QString()) << QStringList(SubItemCount, QString()));
    row->setText(0, start);
    row->setText(Col(siEnd), stop);
    // Flags other than 0, 1 and 9 leave the Status cell as it was (empty for a new row), and
    // RefreshActions then changes no button.
    if (flags == u"0"_s)
        row->setText(Col(siStatus), sUnActive);
    else if (flags == u"1"_s)
        row->setText(Col(siStatus), sActive);
    else if (flags == u"9"_s)
        row->setText(Col(siStatus), sRunning);

    // A ten-character day is a date, 2027-03-21 shown as 2027/03/21 or in the Shamsi calendar;
    // anything else is read as a weekday mask.
    if (day.size() == 10) {
        QString date = day;
        date.replace(u'-', u'/');
        if (ShamsiMode()) {
            try {
                date = DateStrToShamsiFolder(date);
            } catch (const EConvertError &) {
                // Not a date after all: shown as the recorder sent it.
            }
        }
        row->setText(Col(siDate), date);
    } else {
        // The mask runs Monday to Sunday; moving its last two letters to the front gives Saturday
        // to Friday, the column order. M----S- becomes S-M----, so Saturday and Monday read Yes; a
        // full week, SSMTWTF, is Daily.
        const QString mask = (day.mid(5, 2) + day.left(5)).left(7);
        row->setText(Col(siDate), mask == u"SSMTWTF"_s ? u"Daily"_s : u"Weekly"_s);
        for (int i = 0; i < mask.size(); ++i)
            row->setText(Col(siSat + i), mask.at(i) == u'-' ? u" "_s : u"Yes"_s);
    }
    row->setText(Col(siID), id);
    // The hidden column keeps the line after its first space ("1:7:2027-03-21:..." for the
    // example), which the activate action hands back to SvdrpUpdateTimer.
    row->setText(Col(siStr), str.mid(str.indexOf(u' ') + 1));
    lv->setSortingEnabled(true);
    RefreshActions();
    return number;
}

void TfmSVDRStatus::RefreshActions()
{
    const QTreeWidgetItem *row = SelectedRow();
    // With no selection the buttons keep their last state.
    if (!row)
        return;
    const QString status = row->text(Col(siStatus));
    // The button offers the opposite state, and only inactive timers may be deleted.
    if (status == sActive) {
        sbActiveDeacive->setText(sUnActive);
        spDelete->setEnabled(false);
    } else if (status == sUnActive) {
        sbActiveDeacive->setText(sActive);
        spDelete->setEnabled(true);
    } else if (status == sRunning) {
        sbActiveDeacive->setText(u"Stop"_s);
        spDelete->setEnabled(false);
    }
    // The action follows the button, so the Delete key obeys the same rule.
    acDelete->setEnabled(spDelete->isEnabled());
}

void TfmSVDRStatus::Clear()
{
    lv->clear();
    Edit1->clear();
}

void TfmSVDRStatus::Disconnect()
{
    FClient.Disconnect();
}

bool TfmSVDRStatus::ShowFor(const QString &currentMedia)
{
    if (!IsURL(currentMedia))
        return false;
    QString host, channel;
    int port = 0;
    // A new target is taken only when the port reads as a number and something differs; with a bad
    // port the error shows and the window still opens on the old target.
    if (ReadTarget(currentMedia, host, port, channel)
        && (host != FHost || port != FPort || channel != FChannelID)) {
        // Another recorder or channel: what was listed belongs to the old one.
        if (!FHost.isEmpty()) {
            // Dropping the session on the old target means Refresh connects afresh to the new one;
            // an empty FHost means there was nothing to drop.
            FClient.Disconnect();
            Clear();
        }
        FHost = host;
        FPort = port;
        FChannelID = channel;
    }
    show();
    raise();
    activateWindow();
    return true;
}

void TfmSVDRStatus::acactiveUnactiveExecute()
{
    const QTreeWidgetItem *row = SelectedRow();
    if (!row)
        return;
    const QString status = row->text(Col(siStatus));
    const QString settings = row->text(Col(siStr));
    // Running and active timers are switched off and inactive ones on, each by sending the row's
    // raw settings back; the answer is routed as a change.
    if (status == sRunning || status == sActive)
        Send(TCommand::Change, SvdrpUpdateTimer(settings, false));
    else if (status == sUnActive)
        Send(TCommand::Change, SvdrpUpdateTimer(settings, true));
}

void TfmSVDRStatus::acDeleteExecute()
{
    const QTreeWidgetItem *row = SelectedRow();
    // The status check repeats RefreshActions' rule, so only inactive timers are deleted, whatever
    // triggered the action.
    if (!row || row->text(Col(siStatus)) != sUnActive)
        return;
    bool ok = false;
    const int id = row->text(Col(siID)).toInt(&ok);
    if (ok)
        Send(TCommand::Change, SvdrpDeleteTimer(id));
}

void TfmSVDRStatus::showEvent(QShowEvent *event)
{
    // The window is centred on the primary screen only at its first show; later shows keep where
    // it was.
    if (!FCentred) {
        FCentred = true;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void TfmSVDRStatus::OnConnected()
{
    // The channel query goes first so CurrentTV and the title are set before any timers are
    // listed.
    Send(TCommand::Lstc, SvdrpListChannel(FChannelID));
    if (FListOnConnect) {
        FListOnConnect = false;
        Send(TCommand::Lstt, SvdrpListTimers());
    }
}

void TfmSVDRStatus::Send(TCommand kind, const QString &command)
{
    // A kind is queued only for a command that went out; otherwise a reply would be routed by a
    // kind that never gets an answer.
    if (FClient.Send(command))
        FPending.append(kind);
}

void TfmSVDRStatus::OnReply(const TSvdrpReply &reply)
{
    if (IsGreeting(reply))
        return;
    if (FPending.isEmpty()) {
        // Unasked: the recorder closing an idle connection, for example.
        ShowStatusText(reply);
        return;
    }
    // Replies come in the order the commands were sent, so the oldest queued kind names what this
    // line answers.
    switch (FPending.first()) {
    case TCommand::Lstc:
        HandleChannelLine(reply);
        break;
    case TCommand::Lstt:
        HandleListLine(reply);
        break;
    case TCommand::Change:
        ShowStatusText(reply);
        // Only the last line is kept, as the answer AddTimer waits for.
        if (reply.Last)
            FChangeAnswer = reply;
        // The echoes of NEWT and UPDT name the channel by its ID, not its number, and a
        // deletion leaves the other ids as they are: the list is read again instead.
        if (reply.Last && reply.Code == 250)
            Send(TCommand::Lstt, SvdrpListTimers());
        break;
    }
    // A multi-line answer keeps its kind queued until its last line.
    if (reply.Last)
        FPending.removeFirst();
}

void TfmSVDRStatus::HandleChannelLine(const TSvdrpReply &reply)
{
    // Error codes and lines of other channels go to the status line; a matching line names the
    // channel and titles the window, e.g. "Status :News".
    if (reply.Code != 250 || !reply.Text.startsWith(FChannelID + u' ')) {
        ShowStatusText(reply);
        return;
    }
    if (const auto channel = ParseChannelLine(reply.Text)) {
        CurrentTV = channel->Name;
        setWindowTitle(u"Status :"_s + CurrentTV);
    }
}

void TfmSVDRStatus::HandleListLine(const TSvdrpReply &reply)
{
    if (reply.Code == 250) {
        // The code and separator are put back in front so AddStatus can strip them as it does from
        // a raw line.
        const int id = AddStatus((reply.Last ? u"250 "_s : u"250-"_s) + reply.Text);
        if (id >= 0)
            FListed.insert(QString::number(id));
    } else {
        ShowStatusText(reply);
    }
    // Rows are pruned only after the last line of the list; a final 550 with no lines before it
    // leaves FListed empty, so every row is removed.
    if (!reply.Last || (reply.Code != 250 && reply.Code != 550))
        return;
    // Rows the recorder no longer holds go; the selection stays at its place.
    QTreeWidgetItem *selected = SelectedRow();
    const int selectedIndex = selected ? lv->indexOfTopLevelItem(selected) : -1;
    bool removedSelected = false;
    // Walking backwards keeps the indices of rows not yet visited valid while rows are deleted.
    for (int i = lv->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *row = lv->topLevelItem(i);
        if (!FListed.contains(row->text(Col(siID)))) {
            removedSelected = removedSelected || row == selected;
            delete row;
        }
    }
    FListed.clear();
    // The row that moved into the removed selection's index is selected; if that index is past the
    // end, no row is.
    if (removedSelected && selectedIndex >= 0 && selectedIndex < lv->topLevelItemCount())
        lv->setCurrentItem(lv->topLevelItem(selectedIndex));
    RefreshActions();
}

void TfmSVDRStatus::ShowStatusText(const TSvdrpReply &reply)
{
    Edit1->setText(SvdrpStatusText(reply));
}

void TfmSVDRStatus::OnError(const QString &message)
{
    Edit1->setText(u"The recorder %1:%2 is not reached: %3"_s.arg(FHost).arg(FPort).arg(message));
}

void TfmSVDRStatus::OnDisconnected()
{
    // Everything tied to the closed session is reset; kinds left queued would otherwise route the
    // next session's replies wrongly.
    CurrentTV.clear();
    FListOnConnect = false;
    FListed.clear();
    FPending.clear();
}

QTreeWidgetItem *TfmSVDRStatus::SelectedRow() const
{
    const QList<QTreeWidgetItem *> rows = lv->selectedItems();
    // With single selection there is at most one row.
    return rows.isEmpty() ? nullptr : rows.first();
}

QTreeWidgetItem *TfmSVDRStatus::FindRow(const QString &id) const
{
    // Rows are searched one by one by the text of their ID column.
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        if (lv->topLevelItem(i)->text(Col(siID)) == id)
            return lv->topLevelItem(i);
    }
    return nullptr;
}
