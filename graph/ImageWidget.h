// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

/**
 * A widget that shows a picture at its natural size from its top-left
 * corner, neither stretched nor centred. All drawing goes to the picture;
 * the widget only copies it to the screen.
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};
