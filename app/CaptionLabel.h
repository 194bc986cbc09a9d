#pragma once

#include <QLabel>

namespace Tovrel {

// A label whose caption may be longer than the window is wide, such as an
// entry's title or address. It keeps its place and shows as much as fits up
// to the window's right edge, elided with "…" rather than cut
// mid-character; its tooltip holds the whole caption. When its text can be
// selected, copying a selection that reaches the "…" copies the caption to
// its end.
class CaptionLabel : public QLabel {
    Q_OBJECT

public:
    CaptionLabel(const QString &caption, QWidget *window);

    // The whole caption, however much of it is shown.
    const QString &caption() const { return caption_; }
    void setCaption(const QString &caption);
    // Lets the user select the caption with the mouse and the keyboard.
    void makeSelectable();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The caption as far as the selection reaches.
    QString selectedCaption() const;
    void copySelection() const;

    QString caption_;
};

} // namespace Tovrel
