/*
 * Shows a non-modal, stay-on-top dialog with a read-only two-column table of key/value rows built
 * by MediaInfoRows. The constructor widens the key column to fit every key the window can show,
 * using facts made up for the purpose, and sizes the window from that column. DoActive widens the
 * column again for the actual rows, refills the table, and centres the window on its owner only
 * when it is not yet visible. DoActiveSource probes on the calling thread. ShowFor probes on a
 * worker thread and hands the result back to the GUI thread, and drops it if the window is gone by
 * then. Escape pressed in the table closes the window through the event filter.
 */
#include "UMediaInfoWindow.h"
#include "UItemWidth.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The designed window and its columns; keys may ask for more.
constexpr int kWindowWidth = 434;
constexpr int kKeyWidth = 150;
constexpr int kValueWidth = 278;

// Every key the window can show: a video and an audio stream with all facts known, and
// the rows of unknown aspect ratios.
QList<TMediaInfoRow> AllKeyRows()
{
    // These facts are used only to make MediaInfoRows produce its keys for width measuring. The
    // values are never shown: one video stream has both aspect ratios set and the other leaves
    // them unset.
    TStreamFacts video;
    video.Kind = TStreamKind::Video;
    video.SampleAspectRatio = 1;
    video.DisplayAspectRatio = 1.5F;
    TStreamFacts unknownAspect;
    unknownAspect.Kind = TStreamKind::Video;
    TStreamFacts audio;
    audio.Kind = TStreamKind::Audio;
    TMediaFacts facts;
    facts.Streams = {video, unknownAspect, audio};
    QList<TMediaInfoRow> rows = MediaInfoRows(facts, QString());
    // The value is left empty because only the key's width counts here.
    rows.append({u"Libraries"_s, QString()});
    return rows;
}

// A table's cell shows its grid line too.
int CellWidth(const QTableWidget *table, const QString &text)
{
    // For example, a text cell needing 140 pixels in a gridded table gets 141.
    return ItemCellWidth(table, text) + (table->showGrid() ? 1 : 0);
}
} // namespace

TfMediaInfo::TfMediaInfo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"fMediaInfo"_s);
    setWindowTitle(u"Media Information"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    vle = new QTableWidget(0, 2, this);
    vle->setObjectName(u"vle"_s);
    vle->setHorizontalHeaderLabels({u"Key"_s, u"Value"_s});
    vle->verticalHeader()->hide();
    vle->setShowGrid(true);
    vle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vle->setSelectionBehavior(QAbstractItemView::SelectRows);
    vle->setSelectionMode(QAbstractItemView::SingleSelection);
    vle->setWordWrap(false);
    QHeaderView *header = vle->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // These are the designed widths. FitKeyColumn may widen column 0 right after this.
    vle->setColumnWidth(0, kKeyWidth);
    vle->setColumnWidth(1, kValueWidth);
    // Key preview: the form sees the keys before the list does.
    vle->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vle);
    // The window grows by what the keys need beyond their designed column, and leaves
    // room for the list's vertical scroll bar: the values are never cut by it.
    vle->ensurePolished();
    vle->verticalScrollBar()->ensurePolished();
    FitKeyColumn(AllKeyRows());
    // The width is the designed width plus the extra the keys needed, plus the scroll bar's hint.
    // For example, keys needing 170 and a 16-pixel scroll bar give 434+20+16=470 by 370.
    resize(kWindowWidth + vle->columnWidth(0) - kKeyWidth + vle->verticalScrollBar()->sizeHint().width(), 370);
}

void TfMediaInfo::FitKeyColumn(const QList<TMediaInfoRow> &rows)
{
    // Starting from the current width means a later call with shorter keys keeps the wider column.
    int width = vle->columnWidth(0);
    for (const TMediaInfoRow &row : rows)
        width = std::max(width, CellWidth(vle, row.first));
    vle->setColumnWidth(0, width);
}

void TfMediaInfo::DoActive(const QString &MediaID, const TMediaFacts &facts)
{
    QList<TMediaInfoRow> rows = MediaInfoRows(facts, MediaID);
    // Our libraries are the system's, so say which ones were loaded.
    rows.append({u"Libraries"_s, LibraryVersionsText()});

    // The column is fitted before the items go in, so the new keys never show cut off.
    FitKeyColumn(rows);
    // clearContents deletes the old items but keeps the headers. setRowCount then shrinks or grows
    // the table to the new row count.
    vle->clearContents();
    vle->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        vle->setItem(i, 0, new QTableWidgetItem(rows.at(i).first));
        auto *value = new QTableWidgetItem(rows.at(i).second);
        // Word wrap is off, so the tooltip carries the full text of a value too long for its
        // column.
        value->setToolTip(rows.at(i).second);
        vle->setItem(i, 1, value);
    }

    // Only a hidden window is placed, at the centre of the owner's top-level frame. A visible one
    // stays where the user moved it.
    if (!isVisible()) {
        if (QWidget *owner = parentWidget()) {
            const QRect area = owner->window()->frameGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    show();
    raise();
    activateWindow();
}

bool TfMediaInfo::DoActiveSource(const QString &MediaID, const QString &source,
                                 QString *errorText, int timeoutMs)
{
    TMediaProbe probe;
    // timeoutMs is passed to Open unchanged. On failure the table is left untouched.
    if (!probe.Open(source, timeoutMs)) {
        if (errorText)
            *errorText = probe.ErrorText();
        return false;
    }
    DoActive(MediaID, probe.Facts());
    return true;
}

bool TfMediaInfo::FormKeyDown(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    close();
    return true;
}

bool TfMediaInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the table are checked. Escape is consumed there, and every other key
    // goes on to the table.
    if (watched == vle && event->type() == QEvent::KeyPress
        && FormKeyDown(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfMediaInfo::ShowFor(const QString &source, std::function<void(const QString &)> failed)
{
    // The QPointer lets the queued result see that the window was deleted during the probe and do
    // nothing.
    QPointer<TfMediaInfo> self(this);
    QThread *probe = QThread::create([self, source, failed] {
        // A shared_ptr lets the probe outlive the thread's function: the GUI-thread lambda holds
        // its own copy.
        auto facts = std::make_shared<TMediaProbe>();
        // A fixed 5-second timeout applies here, unlike DoActiveSource.
        const bool ok = facts->Open(source, 5000);
        // qApp as context runs the lambda on the GUI thread. The source is also passed as the
        // MediaID shown to the user.
        QMetaObject::invokeMethod(qApp, [self, source, facts, ok, failed] {
            if (!self)
                return;
            if (ok)
                self->DoActive(source, facts->Facts());
            else if (failed)
                failed(facts->ErrorText());
        }, Qt::QueuedConnection);
    });
    // The thread deletes itself when it finishes, so no handle to it is kept.
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    probe->start();
}
