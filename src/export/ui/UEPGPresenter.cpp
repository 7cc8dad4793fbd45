/*
 * Shows the given programmes as one lane of blocks per channel under a time ruler and above a
 * horizontal scroll bar. The ruler and every lane paint from one shared FView holding the axis and
 * the current moment; lanes report wheel and drag gestures as zoom and scroll requests, and clicks
 * as programme choices. The dialog applies those requests to the axis and calls AxisChanged, which
 * repaints and resets the scroll bar's range, while moving the scroll bar comes back through
 * ScrollTo. Present rebuilds all lanes from a list of programmes.
 */
#include "UEPGPresenter.h"
#include "UMessages.h"
#include "UNamed.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Four hours across, used when the dialog is built and on every Present.
constexpr qint64 kInitialSpanMs = 4LL * 3600 * 1000;
// Pixels the mouse may move between press and release and still count as a click.
constexpr int kClickSlop = 4;

QString TimeText(const QDateTime &t) { return t.time().toString(u"HH:mm"_s); }
} // namespace

// ---- TEPGLane --------------------------------------------------------------------------

TEPGLane::TEPGLane(TTimelineView &view, QWidget *parent)
    : QWidget(parent)
    , FView(view)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumWidth(100);
}

void TEPGLane::AddProgramme(const TEPGProgramme &programme)
{
    FProgrammes << programme;
    update();
}

QRect TEPGLane::BlockRect(int index) const
{
    const TEPGProgramme &p = FProgrammes.at(index);
    // All lanes share one axis, so blocks of the same moment line up across channels.
    const double a = FView.Axis.XOf(p.Start);
    const double b = FView.Axis.XOf(p.End());
    // Far outside the view the pixels would not fit an int.
    const int left = int(std::clamp(a, -10000.0, double(width()) + 10000));
    const int right = int(std::clamp(b, -10000.0, double(width()) + 10000));
    // Clamping to 10000 pixels beyond either edge keeps the int conversion in range; the block is
    // at least 2 pixels wide so a short programme stays visible and can be clicked, and 4 pixels
    // are left above and below.
    return QRect(left, 4, std::max(2, right - left), height() - 8);
}

int TEPGLane::ProgrammeAt(int x) const
{
    // The later programme wins where two overlap: it is drawn on top.
    for (qsizetype i = FProgrammes.size() - 1; i >= 0; --i) {
        const QRect r = BlockRect(int(i));
        if (x >= r.left() && x <= r.right())
            return int(i);
    }
    return -1;
}

void TEPGLane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QColor a = palette().color(QPalette::Highlight);
    const QColor b = a.lighter(135);
    const QColor text = palette().color(QPalette::HighlightedText);
    for (qsizetype i = 0; i < FProgrammes.size(); ++i) {
        const QRect r = BlockRect(int(i));
        if (r.right() < 0 || r.left() > width())
            continue;
        // Neighbours in a lane alternate between the highlight colour and a lighter one.
        p.fillRect(r, i % 2 ? b : a);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // The label area is the visible part of the block, so a programme that began left of the
        // view still shows its title; an area 12 pixels wide or narrower gets no text.
        const QRect inside = r.intersected(rect()).adjusted(3, 2, -3, -2);
        if (inside.width() > 12) {
            const TEPGProgramme &g = FProgrammes.at(i);
            p.setPen(text);
            p.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                       fontMetrics().elidedText(g.Title, Qt::ElideRight, inside.width()) + u'\n'
                           + TimeText(g.Start));
        }
    }
    if (FView.Current.isValid()) {
        const double x = FView.Axis.XOf(FView.Current);
        if (x >= 0 && x <= width()) {
            p.setPen(QPen(Qt::red, 2));
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
        }
    }
}

void TEPGLane::mousePressEvent(QMouseEvent *event)
{
    FPressAt = event->position().toPoint();
    FDragX = FPressAt.x();
    FDragging = false;
}

void TEPGLane::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int x = event->position().toPoint().x();
    // A drag starts only once x has moved more than kClickSlop pixels from the press; from then
    // each move emits the distance since the last one, so moving from 100 to 90 asks to scroll 10
    // pixels later in time and the blocks follow the mouse.
    if (!FDragging && std::abs(x - FPressAt.x()) <= kClickSlop)
        return;
    FDragging = true;
    emit scrollAsked(FDragX - x);
    FDragX = x;
}

void TEPGLane::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs no drag and a release within kClickSlop pixels of the press, measured as x
    // distance plus y distance.
    const bool click = !FDragging && event->button() == Qt::LeftButton
                       && (event->position().toPoint() - FPressAt).manhattanLength() <= kClickSlop;
    FDragging = false;
    if (!click)
        return;
    const int x = event->position().toPoint().x();
    const int index = ProgrammeAt(x);
    if (index < 0)
        return;
    const TEPGProgramme &p = FProgrammes.at(index);
    // A click on the thin block of a programme seen from afar still lands inside it.
    const QDateTime moment = std::clamp(FView.Axis.MomentAt(x), p.Start, std::max(p.Start, p.End()));
    emit programmeClicked(p, moment);
}

void TEPGLane::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    const int x = int(event->position().x());
    // Horizontal wheels, or a vertical wheel with Shift, scroll: a 960-pixel lane moves 96 pixels
    // per 120-unit notch, and upward notches go towards earlier times.
    if (angle.x() != 0 || event->modifiers().testFlag(Qt::ShiftModifier)) {
        const int delta = angle.x() != 0 ? angle.x() : angle.y();
        emit scrollAsked(-delta * width() / 1200); // a notch: a tenth of the view
    } else if (angle.y() != 0) {
        // Any other vertical turn zooms around the mouse by 1.25 per notch: up narrows, two
        // notches give 1.5625, down widens by the inverse.
        emit zoomAsked(std::pow(1.25, angle.y() / 120.0), x);
    }
    event->accept();
}

void TEPGLane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Each lane writes its width into the shared axis, so the last resized lane sets the scale for
    // all of them.
    FView.Axis.SetWidth(width());
}

bool TEPGLane::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = ProgrammeAt(help->pos().x());
        // Outside any block the tip is hidden and the event ignored, yet reported as handled.
        if (index < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const TEPGProgramme &p = FProgrammes.at(index);
        QToolTip::showText(help->globalPos(),
                           p.Title + u'\n' + p.Start.toString(u"yyyy/MM/dd HH:mm:ss"_s) + u" - "_s
                               + p.End().time().toString(u"HH:mm:ss"_s),
                           this);
        return true;
    }
    return QWidget::event(event);
}

// ---- TEPGRuler -------------------------------------------------------------------------

TEPGRuler::TEPGRuler(TTimelineView &view, QWidget *parent)
    : QWidget(parent)
    , FView(view)
{
    setFixedHeight(fontMetrics().height() + 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TEPGRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TTimeAxis &axis = FView.Axis;
    // A step that leaves room for a label: 5 minutes up to a day.
    static const qint64 kSteps[] = {5, 10, 15, 30, 60, 120, 180, 360, 720, 1440};
    const int labelWidth = fontMetrics().horizontalAdvance(u"00:00 "_s) + 8;
    qint64 stepMin = kSteps[std::size(kSteps) - 1];
    for (qint64 s : kSteps) {
        // Takes the smallest step whose ticks are at least a label apart: 4 hours over 960 pixels
        // is 4 pixels a minute, so with a 48-pixel label 10 minutes (40 pixels) is too close and
        // 15 minutes (60) is chosen; if none fits, a day.
        if (double(s) * 60000 * axis.Width() / double(axis.SpanMs()) >= labelWidth) {
            stepMin = s;
            break;
        }
    }
    const QDateTime from = axis.From();
    const QDateTime dayStart(from.date(), QTime(0, 0));
    qint64 minutes = dayStart.secsTo(from) / 60;
    // The first tick is the last multiple of the step since midnight of From's day at or before
    // From: From at 10:07 with 15-minute steps starts at 10:00, which lies left of the view and is
    // skipped.
    minutes = minutes - minutes % stepMin;
    p.setPen(palette().color(QPalette::WindowText));
    for (QDateTime t = dayStart.addSecs(minutes * 60); t <= axis.To(); t = t.addSecs(stepMin * 60)) {
        const double x = axis.XOf(t);
        if (x < 0)
            continue;
        p.drawLine(QPointF(x, height() - 5), QPointF(x, height()));
        // A tick at midnight is labelled with the date instead of 00:00.
        const QString label = t.time() == QTime(0, 0) ? t.date().toString(u"MM/dd"_s) : TimeText(t);
        // A label the right edge would cut is left to the next view: a tick alone.
        if (x + 2 + fontMetrics().horizontalAdvance(label) <= width())
            p.drawText(QPointF(x + 2, height() - 6), label);
    }
    if (FView.Current.isValid()) {
        const double x = axis.XOf(FView.Current);
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
}

// ---- TfrEPGLine ------------------------------------------------------------------------

TfrEPGLine::TfrEPGLine(TTimelineView &view, const QString &cname, QWidget *parent)
    : QFrame(parent)
{
    // The object name is the same key FLines files the line under.
    setObjectName(PresenterLineKey(cname));
    setFixedHeight(70);
    setFrameShape(QFrame::StyledPanel);
    lCName = Named(new QLabel(cname, this), u"lCName"_s);
    lCName->setAlignment(Qt::AlignCenter);
    lCName->setWordWrap(true);
    lCName->setFixedWidth(kNameWidth);
    Panel1 = Named(new TEPGLane(view, this), u"Panel1"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(0);
    row->addWidget(lCName);
    row->addWidget(Panel1, 1);
}

// ---- TfEPGPresenter --------------------------------------------------------------------

TfEPGPresenter::TfEPGPresenter(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"fEPGPresenter"_s);
    setWindowTitle(u"EPGs"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(false);
    // By default the channel sent with playRequested is the programme's CName.
    ChannelOf = [](const TEPGProgramme &p) { return p.CName; };
    FView.Axis.SetView(QDateTime::currentDateTime(), kInitialSpanMs);

    Ruler = Named(new TEPGRuler(FView, this), u"Ruler"_s);
    sb = Named(new QScrollArea(this), u"sb"_s);
    sb->setWidgetResizable(true);
    sb->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FLinesBox = new QWidget(sb);
    FLinesLayout = new QVBoxLayout(FLinesBox);
    FLinesLayout->setContentsMargins(0, 0, 0, 0);
    FLinesLayout->setSpacing(0);
    // The trailing stretch keeps the lines at the top; Present inserts new lines before it.
    FLinesLayout->addStretch(1);
    sb->setWidget(FLinesBox);
    sbTime = Named(new QScrollBar(Qt::Horizontal, this), u"sbTime"_s);

    // The ruler and the time scroll bar line up with the lanes: the names' column on the
    // left, the lines' vertical scroll bar on the right.
    const int right = sb->verticalScrollBar()->sizeHint().width() + 2 * sb->frameWidth();
    auto aligned = [&](QWidget *w) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(TfrEPGLine::kNameWidth + sb->frameWidth() + 1, 0, right, 0);
        row->addWidget(w);
        return row;
    };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    column->addLayout(aligned(Ruler));
    column->addWidget(sb, 1);
    column->addLayout(aligned(sbTime));
    resize(960, 420);

    // ShowScrollRange blocks this signal while it sets the bar, so only the user's moves reach
    // ScrollTo.
    connect(sbTime, &QScrollBar::valueChanged, this, &TfEPGPresenter::ScrollTo);
}

QList<TfrEPGLine *> TfEPGPresenter::Lines() const { return FOrder; }

TfrEPGLine *TfEPGPresenter::Line(const QString &cname) const
{
    return FLines.value(PresenterLineKey(cname));
}

void TfEPGPresenter::ClearLines()
{
    // Deleting the line widgets also ends the connections made to their lanes.
    for (TfrEPGLine *line : std::as_const(FOrder))
        delete line;
    FOrder.clear();
    FLines.clear();
}

void TfEPGPresenter::DoActive(const TEPGQuery &query, const QDateTime &moment)
{
    QList<TEPGProgramme> programmes;
    QString error;
    // On a failure the dialog keeps what it showed before and is not brought up.
    if (!ReadProgrammes(query, programmes, &error)) {
        TMessages::ShowError(this, u"The guide rows cannot be read: "_s + error);
        return;
    }
    Present(programmes, moment);
    show();
    raise();
    activateWindow();
}

void TfEPGPresenter::Present(const QList<TEPGProgramme> &programmes, const QDateTime &moment)
{
    // Each call shows the selection it is given; channels keep their first row's order.
    ClearLines();
    FDataFrom = FDataTo = QDateTime();
    for (const TEPGProgramme &p : programmes) {
        const QString key = PresenterLineKey(p.CName);
        TfrEPGLine *line = FLines.value(key);
        if (!line) {
            line = new TfrEPGLine(FView, p.CName, FLinesBox);
            // count() - 1 is the position of the trailing stretch.
            FLinesLayout->insertWidget(FLinesLayout->count() - 1, line);
            FLines.insert(key, line);
            FOrder << line;
            // Each line's signals are connected once, when its channel first appears.
            connect(line->Panel1, &TEPGLane::programmeClicked, this,
                    [this](const TEPGProgramme &g, const QDateTime &at) { emit playRequested(ChannelOf(g), at); });
            connect(line->Panel1, &TEPGLane::zoomAsked, this, [this](double factor, int x) {
                FView.Axis.Zoom(factor, x);
                AxisChanged();
            });
            connect(line->Panel1, &TEPGLane::scrollAsked, this, [this](int pixels) {
                FView.Axis.Scroll(pixels);
                AxisChanged();
            });
        }
        line->Panel1->AddProgramme(p);
        if (!FDataFrom.isValid() || p.Start < FDataFrom)
            FDataFrom = p.Start;
        if (!FDataTo.isValid() || p.End() > FDataTo)
            FDataTo = p.End();
    }
    FView.Current = moment;
    const qint64 span = kInitialSpanMs;
    // The view starts a quarter span before the moment: with 4 hours, one hour earlier, putting
    // the moment a quarter of the way across. With neither a moment nor data the view stays where
    // it was.
    if (moment.isValid())
        FView.Axis.SetView(moment.addMSecs(-span / 4), span);
    else if (FDataFrom.isValid())
        FView.Axis.SetView(FDataFrom, span);
    // The first lane's width stands in for all; each lane's resizeEvent sets it again when the
    // layout sizes them.
    if (!FOrder.isEmpty())
        FView.Axis.SetWidth(FOrder.first()->Panel1->width());
    AxisChanged();
}

void TfEPGPresenter::SetCurrentMoment(const QDateTime &moment)
{
    // An unchanged moment causes no repaint.
    if (moment == FView.Current)
        return;
    FView.Current = moment;
    Ruler->update();
    for (TfrEPGLine *line : std::as_const(FOrder))
        line->Panel1->update();
}

void TfEPGPresenter::AxisChanged()
{
    Ruler->update();
    for (TfrEPGLine *line : std::as_const(FOrder))
        line->Panel1->update();
    ShowScrollRange();
}

// The scroll bar counts minutes from an hour before the first programme to an hour after
// the last, and reaches wherever the view has been moved.
void TfEPGPresenter::ShowScrollRange()
{
    const QSignalBlocker block(sbTime);
    const TTimeAxis &axis = FView.Axis;
    QDateTime from = FDataFrom.isValid() ? FDataFrom.addSecs(-3600) : axis.From();
    QDateTime to = FDataTo.isValid() ? FDataTo.addSecs(3600) : axis.To();
    from = std::min(from, axis.From());
    to = std::max(to, axis.To());
    // FDataFrom and FDataTo keep the widened range, so the hour subtracted in ScrollTo finds the
    // same origin that value 0 stands for here.
    FDataFrom = from.addSecs(3600);
    FDataTo = to.addSecs(-3600);
    const int page = int(std::max<qint64>(1, axis.SpanMs() / 60000));
    // The bar counts minutes and its page is the view's span: programmes from 08:00 to 12:00 give
    // 07:00 to 13:00, 360 minutes, and a 4-hour view leaves a maximum of 120.
    sbTime->setRange(0, int(std::max<qint64>(0, from.secsTo(to) / 60 - page)));
    sbTime->setPageStep(page);
    sbTime->setSingleStep(std::max(1, page / 10));
    sbTime->setValue(int(from.secsTo(axis.From()) / 60));
}

void TfEPGPresenter::ScrollTo(int minutes)
{
    // Inverse of the value set in ShowScrollRange: minutes counted from an hour before FDataFrom.
    const QDateTime origin = FDataFrom.addSecs(-3600);
    FView.Axis.SetView(origin.addSecs(qint64(minutes) * 60), FView.Axis.SpanMs());
    AxisChanged();
}

void TfEPGPresenter::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A resize repaints the ruler and lanes and resets the scroll bar.
    AxisChanged();
}
