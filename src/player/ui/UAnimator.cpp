/*
 * Draws twelve spinner pictures once, at construction, and cycles them on a label every 100 ms
 * while the label sits centred over its parent. Bind lets the session's sourceChanged and ticked
 * signals switch the spinner on or off by session.Loading(). The timer being active is the only
 * running state. SetRunning ignores a state that is already set, so a tick while loading does not
 * send the spinner back to frame 0.
 */
#include "UAnimator.h"
#include "UPlayerSession.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// A ring of dots, the bright one going round.
QList<QPixmap> SpinnerPictures()
{
    constexpr int kFrames = 12;
    constexpr int kSize = 48;
    QList<QPixmap> pictures;
    for (int f = 0; f < kFrames; ++f) {
        QPixmap pixmap(kSize, kSize);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < kFrames; ++i) {
            const double angle = 2 * M_PI * i / kFrames;
            // Counts how many frames ago dot i was the bright one. For f=2 and i=0, the age is 2
            // and alpha is 255-48=207. For f=2 and i=3, the age is (2-3+12)%12=11, and 255-264
            // falls below the floor, so alpha is 40.
            const int age = (f - i + kFrames) % kFrames;
            p.setBrush(QColor(255, 255, 255, std::max(40, 255 - age * 24)));
            // The dots lie on a circle of radius 17 around the centre (24,24). Angle 0 is the top
            // dot, and because y subtracts the cosine, rising angles go clockwise.
            const QPointF at(kSize / 2.0 + 17 * std::sin(angle), kSize / 2.0 - 17 * std::cos(angle));
            p.drawEllipse(at, 4, 4);
        }
        pictures << pixmap;
    }
    return pictures;
}
} // namespace

TLoadingAnimation::TLoadingAnimation(QLabel *imgAnimator, QObject *parent)
    : QObject(parent)
    , FLabel(imgAnimator)
    , TAnimator(new QTimer(this))
    , ImageList1(SpinnerPictures())
{
    TAnimator->setObjectName(u"TAnimator"_s);
    TAnimator->setInterval(100);
    connect(TAnimator, &QTimer::timeout, this, &TLoadingAnimation::Next);
    FLabel->setAttribute(Qt::WA_TranslucentBackground);
    // The label takes the 48x48 picture size, so Place can centre it by the label's own width and
    // height.
    FLabel->setFixedSize(ImageList1.first().size());
    FLabel->hide();
}

void TLoadingAnimation::Bind(TPlayerSession &session)
{
    auto follow = [this, &session] { SetRunning(session.Loading()); };
    connect(&session, &TPlayerSession::sourceChanged, this, follow);
    connect(&session, &TPlayerSession::ticked, this, follow);
}

bool TLoadingAnimation::Running() const { return TAnimator->isActive(); }

void TLoadingAnimation::SetRunning(bool on)
{
    // Repeated calls with the same state return here and change nothing.
    if (on == Running())
        return;
    if (on) {
        FFrame = 0;
        FLabel->setPixmap(ImageList1.at(0));
        Place();
        FLabel->show();
        FLabel->raise();
        TAnimator->start();
    } else {
        TAnimator->stop();
        FLabel->hide();
    }
}

void TLoadingAnimation::Next()
{
    // The frame wraps after the last picture: frame 11 goes to 0.
    FFrame = (FFrame + 1) % ImageList1.size();
    FLabel->setPixmap(ImageList1.at(FFrame));
    Place(); // the panel may have been resized meanwhile
}

void TLoadingAnimation::Place()
{
    // A label without a parent is not moved. A panel smaller than the label gives negative
    // coordinates, so the spinner overhangs it equally on both sides.
    if (QWidget *panel = FLabel->parentWidget())
        FLabel->move((panel->width() - FLabel->width()) / 2, (panel->height() - FLabel->height()) / 2);
}
