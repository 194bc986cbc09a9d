#include "app/CaptionLabel.h"

#include "app/ShownText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace Tovrel {

namespace {

// Room left between a caption and the window's edge: the views' margin.
constexpr int kRightMargin = 25;

} // namespace

CaptionLabel::CaptionLabel(const QString &caption, QWidget *window) : QLabel(window)
{
    // Captions are entries' titles and addresses: text, never markup.
    setTextFormat(Qt::PlainText);
    setCaption(caption);
}

void CaptionLabel::setCaption(const QString &caption)
{
    caption_ = caption;
    const QString shown = ShownText(caption);
    const int room = parentWidget() ? parentWidget()->width() - kRightMargin - x() : width();
    setText(fontMetrics().horizontalAdvance(shown) > room
                ? fontMetrics().elidedText(shown, Qt::ElideRight, std::max(room, 0))
                : shown);
    setToolTip(ToolTipText(shown));
    adjustSize();
}

void CaptionLabel::makeSelectable()
{
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Selectable by keyboard once clicked, but not a stop of the tab order.
    setFocusPolicy(Qt::ClickFocus);
}

QString CaptionLabel::selectedCaption() const
{
    const QString selected = selectedText();
    if (selected.isEmpty() || text() == caption_ || !selected.endsWith(QChar(0x2026)))
        return selected;
    return caption_.mid(selectionStart());
}

void CaptionLabel::copySelection() const
{
    if (const QString selected = selectedCaption(); !selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

void CaptionLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
        copySelection();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CaptionLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse)) {
        QLabel::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction *copy = menu.addAction(tr("&Copy"), this, [this] { copySelection(); });
    copy->setEnabled(hasSelectedText());
    menu.addAction(tr("Select &All"), this, [this] { setSelection(0, int(text().size())); });
    menu.exec(event->globalPos());
}

} // namespace Tovrel
