#pragma once
// TfEPGPresenter: the selected guide rows as a timeline, one line per channel
// (TfrEPGLine), the programmes as blocks along a shared time axis with the current
// moment as a line. The wheel zooms around the mouse (with Shift it scrolls, as dragging
// does); a click on a block asks to play that channel at the moment clicked.
#include "UEPGRows.h"
#include "UTimeAxis.h"

#include <QDialog>
#include <QFrame>
#include <functional>

class QLabel;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;

// What every line of one presenter draws against.
struct TTimelineView {
    TTimeAxis Axis;
    QDateTime Current; // the main picture's moment; invalid: none
};

// Panel1 of a line: one channel's programmes.
class TEPGLane : public QWidget {
    Q_OBJECT
public:
    TEPGLane(TTimelineView &view, QWidget *parent = nullptr);
    void AddProgramme(const TEPGProgramme &programme);
    const QList<TEPGProgramme> &Programmes() const { return FProgrammes; }
    // The programme drawn under x; -1 when none.
    int ProgrammeAt(int x) const;
    // The block of a programme, in the lane's coordinates.
    QRect BlockRect(int index) const;

signals:
    void programmeClicked(const TEPGProgramme &programme, const QDateTime &moment);
    void zoomAsked(double factor, int x);
    void scrollAsked(int pixels);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    TTimelineView &FView;
    QList<TEPGProgramme> FProgrammes;
    QPoint FPressAt;
    int FDragX = 0;
    bool FDragging = false;
};

// The hours along the top.
class TEPGRuler : public QWidget {
    Q_OBJECT
public:
    TEPGRuler(TTimelineView &view, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TTimelineView &FView;
};

class TfrEPGLine : public QFrame {
    Q_OBJECT
public:
    static constexpr int kNameWidth = 120;
    TfrEPGLine(TTimelineView &view, const QString &cname, QWidget *parent = nullptr);
    QLabel *lCName;
    TEPGLane *Panel1;
};

class TfEPGPresenter : public QDialog {
    Q_OBJECT
public:
    explicit TfEPGPresenter(QWidget *parent = nullptr);

    // Reads the query's programmes and shows them around the moment (the first
    // programme's start when invalid).
    void DoActive(const TEPGQuery &query, const QDateTime &moment = {});
    // The same with programmes already read.
    void Present(const QList<TEPGProgramme> &programmes, const QDateTime &moment = {});
    void SetCurrentMoment(const QDateTime &moment);

    QList<TfrEPGLine *> Lines() const;
    TfrEPGLine *Line(const QString &cname) const;
    TTimeAxis &Axis() { return FView.Axis; }
    // Redraws every line after the axis changed.
    void AxisChanged();

    // The channel (as the channel box names it) a programme plays on; its CName when unset.
    std::function<QString(const TEPGProgramme &)> ChannelOf;

    QScrollArea *sb;
    QScrollBar *sbTime;
    TEPGRuler *Ruler;

signals:
    void playRequested(const QString &channel, const QDateTime &moment);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ClearLines();
    void ShowScrollRange();
    void ScrollTo(int minutes);

    TTimelineView FView;
    QWidget *FLinesBox;
    QVBoxLayout *FLinesLayout;
    QHash<QString, TfrEPGLine *> FLines; // by PresenterLineKey
    QList<TfrEPGLine *> FOrder;
    QDateTime FDataFrom; // the scroll bar's 0
    QDateTime FDataTo;
};
