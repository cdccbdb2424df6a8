// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

/**
 * A widget that shows a picture at its natural size from its top-left
 * corner, neither stretched nor centred, one picture pixel a device pixel. All drawing goes to the picture;
 * the widget only copies it to the screen. Screen readers see it as a picture with the widget's accessible
 * name and description.
 */
class ImageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ImageWidget(QWidget *parent = nullptr);

    /** The picture shown; call update() after drawing on it. */
    QImage &picture() { return m_picture; }
    const QImage &picture() const { return m_picture; }

    /** Shows @p image. QImage shares its pixels until either side draws, so the caller keeps its own. */
    void setPicture(QImage image);

    /**
     * The size of a picture that fills the widget, in the screen's own pixels:
     * the widget's size where Qt does not scale (the desktop program), times
     * the device pixel ratio where the platform does (a browser's).
     */
    QSize pixelSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};
