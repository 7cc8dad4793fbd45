#include "UMediaInfoWindow.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfMediaInfo::TfMediaInfo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"fMediaInfo"_s);
    setWindowTitle(u"Media Information"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(434, 370);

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
    vle->setColumnWidth(0, 150);
    vle->setColumnWidth(1, 278);
    // Key preview: the form sees the keys before the list does.
    vle->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vle);
}

void TfMediaInfo::DoActive(const QString &MediaID, const TMediaFacts &facts)
{
    QList<TMediaInfoRow> rows = MediaInfoRows(facts, MediaID);
    // Our libraries are the system's, so say which ones were loaded.
    rows.append({u"Libraries"_s, LibraryVersionsText()});

    vle->clearContents();
    vle->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        vle->setItem(i, 0, new QTableWidgetItem(rows.at(i).first));
        auto *value = new QTableWidgetItem(rows.at(i).second);
        value->setToolTip(rows.at(i).second);
        vle->setItem(i, 1, value);
    }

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
    if (watched == vle && event->type() == QEvent::KeyPress
        && FormKeyDown(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfMediaInfo::ShowFor(const QString &source, std::function<void(const QString &)> failed)
{
    QPointer<TfMediaInfo> self(this);
    QThread *probe = QThread::create([self, source, failed] {
        auto facts = std::make_shared<TMediaProbe>();
        const bool ok = facts->Open(source, 5000);
        QMetaObject::invokeMethod(qApp, [self, source, facts, ok, failed] {
            if (!self)
                return;
            if (ok)
                self->DoActive(source, facts->Facts());
            else if (failed)
                failed(facts->ErrorText());
        }, Qt::QueuedConnection);
    });
    connect(probe, &QThread::finished, probe, &QObject::deleteLater);
    probe->start();
}
