// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageWidget.h"

#include <QPaintEvent>
#include <QPainter>

#include <utility>

ImageWidget::ImageWidget(QWidget *parent)
    : QWidget(parent)
{
    // The picture covers the widget wherever it is drawn; nothing behind it
    // needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageWidget::setPicture(QImage image)
{
    m_picture = std::move(image);
    update();
}

void ImageWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_picture.width() < width() || m_picture.height() < height())
        painter.fillRect(event->rect(), palette().window());
    painter.drawImage(event->rect().topLeft(), m_picture, event->rect());
}
