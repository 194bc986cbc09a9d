#include "app/BrowserView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Tovrel {

BrowserView::BrowserView(EngineViewOptions options, QWidget *parent) : QWidget(parent), options_(std::move(options))
{
    // Until the engine's view takes it, the focus rests on the view itself,
    // which keeps its place in the tab order.
    setFocusPolicy(Qt::StrongFocus);
    options_.loadFinished = [this](bool ok) { emit loadFinished(ok); };
}

BrowserView::~BrowserView() = default;

void BrowserView::setUrl(const QUrl &url)
{
    url_ = url;
    if (view_)
        view_->setUrl(url);
}

void BrowserView::setZoomFactor(double factor)
{
    zoomFactor_ = factor;
    if (view_)
        view_->setZoomFactor(factor);
}

QString BrowserView::title() const
{
    return view_ ? view_->title() : QString();
}

QWidget *BrowserView::engineWidget() const
{
    return view_ ? view_->widget() : nullptr;
}

void BrowserView::attach(BrowserEngine &engine)
{
    if (view_)
        return;
    view_ = engine.createView(options_, this);
    QWidget *widget = view_->widget();
    widget->setGeometry(rect());
    widget->setAccessibleName(accessibleName());
    widget->show();
    setFocusProxy(widget);
    if (hasFocus())
        widget->setFocus();
    view_->setZoomFactor(zoomFactor_);
    if (!url_.isEmpty())
        view_->setUrl(url_);
}

void BrowserView::showUnavailable(const QString &reason)
{
    if (!unavailable_) {
        unavailable_ = new QLabel(this);
        unavailable_->setTextFormat(Qt::PlainText);
        unavailable_->setWordWrap(true);
        unavailable_->setAlignment(Qt::AlignCenter);
        unavailable_->setGeometry(rect());
        unavailable_->show();
    }
    unavailable_->setText(reason);
}

void BrowserView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (QWidget *widget = engineWidget())
        widget->setGeometry(rect());
    if (unavailable_)
        unavailable_->setGeometry(rect());
}

} // namespace Tovrel
