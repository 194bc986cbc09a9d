#include "app/FocusFrame.h"

#include "app/Accessibility.h"

#include <QApplication>
#include <QWidget>

namespace Tovrel {

namespace {

constexpr int kGap = 1;   // between the control and the ring
constexpr int kWidth = 2; // of the ring

} // namespace

FocusFrame::FocusFrame(QWidget *surface, QList<QWidget *> controls) : QObject(surface), controls_(std::move(controls))
{
    for (int i = 0; i < 4; ++i) {
        auto *strip = new QWidget(surface);
        strip->setObjectName(QStringLiteral("FocusFrame"));
        HideFromAccessibility(strip);
        strip->setAttribute(Qt::WA_TransparentForMouseEvents);
        strip->setFocusPolicy(Qt::NoFocus);
        strip->setAutoFillBackground(true);
        QPalette highlight = strip->palette();
        highlight.setColor(QPalette::Window, highlight.color(QPalette::Highlight));
        strip->setPalette(highlight);
        strip->hide();
        strips_ << strip;
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

void FocusFrame::follow(QWidget *focused)
{
    QWidget *control = nullptr;
    for (QWidget *candidate : std::as_const(controls_))
        if (focused && (candidate == focused || candidate->isAncestorOf(focused)))
            control = candidate;
    framed_ = control;
    if (!control) {
        for (QWidget *strip : std::as_const(strips_))
            strip->hide();
        return;
    }
    const QRect ring = control->geometry().adjusted(-kGap - kWidth, -kGap - kWidth, kGap + kWidth, kGap + kWidth);
    strips_[0]->setGeometry(ring.left(), ring.top(), ring.width(), kWidth);
    strips_[1]->setGeometry(ring.left(), ring.bottom() - kWidth + 1, ring.width(), kWidth);
    strips_[2]->setGeometry(ring.left(), ring.top(), kWidth, ring.height());
    strips_[3]->setGeometry(ring.right() - kWidth + 1, ring.top(), kWidth, ring.height());
    for (QWidget *strip : std::as_const(strips_)) {
        strip->show();
        strip->raise();
    }
}

} // namespace Tovrel
