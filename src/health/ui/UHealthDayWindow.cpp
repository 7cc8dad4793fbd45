/*
 * Builds the day window around a THealthDayView and feeds it rows. ShowDay puts an empty row per
 * channel from the source, then a zero-interval timer reads one channel per event loop pass
 * through LoadNext until all are in and dayLoaded is emitted. The scroll bar and the view's window
 * mirror each other: the bar's value sets the window start, and each windowChanged sets the bar
 * again through SyncScrollBar. A second timer moves the view's now line every 30 seconds.
 */
#include "UHealthDayWindow.h"
#include "UHealthColors.h"
#include "UHealthDayView.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

THealthDayWindow::THealthDayWindow(THealthDaySource &source, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , FSource(source)
{
    setObjectName(u"HealthDayWindow"_s);
    setWindowTitle(u"Recording health"_s);
    auto *top = new QHBoxLayout;
    deHealthDay = new QDateEdit(this);
    deHealthDay->setObjectName(u"deHealthDay"_s);
    deHealthDay->setCalendarPopup(true);
    deHealthDay->setDisplayFormat(u"yyyy/MM/dd"_s);
    top->addWidget(deHealthDay);
    auto *zoomIn = new QToolButton(this);
    zoomIn->setObjectName(u"btHealthZoomIn"_s);
    zoomIn->setText(u"+"_s);
    zoomIn->setToolTip(u"Zoom in (mouse wheel)"_s);
    auto *zoomOut = new QToolButton(this);
    zoomOut->setObjectName(u"btHealthZoomOut"_s);
    zoomOut->setText(u"−"_s);
    zoomOut->setToolTip(u"Zoom out"_s);
    top->addWidget(zoomIn);
    top->addWidget(zoomOut);
    top->addSpacing(12);
    for (THealthKind kind : {THealthKind::Recorded, THealthKind::Missing, THealthKind::Short, THealthKind::Black,
                             THealthKind::Frozen, THealthKind::Silent}) {
        auto *swatch = new QLabel(this);
        swatch->setFixedSize(12, 12);
        swatch->setAutoFillBackground(true);
        QPalette pal = swatch->palette();
        pal.setColor(QPalette::Window, HealthColor(kind));
        swatch->setPalette(pal);
        top->addWidget(swatch);
        // Missing is labelled "not recorded"; Gap and Stopped share its colour and have no entry
        // of their own.
        top->addWidget(new QLabel(kind == THealthKind::Missing ? u"not recorded"_s : HealthKindName(kind), this));
    }
    top->addStretch();

    FView = new THealthDayView(this);
    auto *area = new QScrollArea(this);
    area->setWidget(FView);
    area->setWidgetResizable(true);
    // Only vertical scrolling here: sbHealthTime scrolls the hours through the view's window, and
    // the view takes the area's width.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbHealthTime = new QScrollBar(Qt::Horizontal, this);
    sbHealthTime->setObjectName(u"sbHealthTime"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(area, 1);
    layout->addWidget(sbHealthTime);
    resize(1200, 640);

    FLoad = new QTimer(this);
    // An interval of 0 fires once per pass of the event loop, so painting and input go on between
    // channel reads.
    FLoad->setInterval(0);
    connect(FLoad, &QTimer::timeout, this, &THealthDayWindow::LoadNext);
    FClock = new QTimer(this);
    FClock->setInterval(30000);
    connect(FClock, &QTimer::timeout, FView, [this] { FView->SetNow(QDateTime::currentDateTime()); });
    FClock->start();

    // These zoom around the middle of the view's full width, name column included.
    connect(zoomIn, &QToolButton::clicked, FView, [this] { FView->Zoom(true, FView->width() / 2); });
    connect(zoomOut, &QToolButton::clicked, FView, [this] { FView->Zoom(false, FView->width() / 2); });
    connect(FView, &THealthDayView::windowChanged, this, &THealthDayWindow::SyncScrollBar);
    connect(sbHealthTime, &QScrollBar::valueChanged, FView,
            [this](int value) { FView->SetWindow(value, FView->WindowSeconds()); });
    connect(FView, &THealthDayView::playRequested, this, &THealthDayWindow::playRequested);
    connect(deHealthDay, &QDateEdit::dateChanged, this, &THealthDayWindow::ShowDay);
    // Sets the bar for the initial whole-day window, before any windowChanged.
    SyncScrollBar();
}

void THealthDayWindow::ShowDay(const QDate &day)
{
    // Returning after setDate keeps the rows from being built twice.
    if (deHealthDay->date() != day) {
        deHealthDay->setDate(day); // comes back here through dateChanged
        return;
    }
    FChannels = FSource.Channels();
    QList<THealthRow> rows;
    for (const TChannel &c : std::as_const(FChannels))
        rows << THealthRow{c.ID, c.Name, {}, {}, false};
    FView->SetDay(day);
    FView->SetRows(rows);
    FView->SetNow(QDateTime::currentDateTime());
    // Restarting at the first channel also drops any load of the previous day still running on the
    // timer.
    FNext = 0;
    FLoad->start();
}

void THealthDayWindow::LoadNext()
{
    // Past the last channel the timer stops and dayLoaded is emitted once; Complete() is true from
    // here on.
    if (FNext >= FChannels.size()) {
        FLoad->stop();
        emit dayLoaded();
        return;
    }
    const qsizetype index = FNext++;
    // Reads for the view's current day, which ShowDay set.
    FView->SetRow(int(index), FSource.Load(FChannels.at(index), FView->Day()));
}

void THealthDayWindow::SyncScrollBar()
{
    // Blocked so that setting the range and value does not call SetWindow back through
    // valueChanged.
    const QSignalBlocker block(sbHealthTime);
    // Range and page follow SetWindow's limits: a two-hour window gives 0 to 79200, page 7200,
    // single step 900.
    sbHealthTime->setRange(0, int(86400 - FView->WindowSeconds()));
    sbHealthTime->setPageStep(int(FView->WindowSeconds()));
    sbHealthTime->setSingleStep(int(FView->WindowSeconds() / 8));
    sbHealthTime->setValue(int(FView->WindowStart()));
}
