// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageWidget.h"

#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace {

#if QT_CONFIG(accessibility)
// A screen reader is told that the widget is a picture, which it names and
// describes, rather than an empty pane that it passes over.
QAccessibleInterface *pictureAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(ImageWidget::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}
#endif

} // namespace

ImageWidget::ImageWidget(QWidget *parent)
    : QWidget(parent)
{
#if QT_CONFIG(accessibility)
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(pictureAccessible);
        return true;
    }();
#endif
    // The picture covers the widget wherever it is drawn; nothing behind it
    // needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageWidget::setPicture(QImage image)
{
    m_picture = std::move(image);
    update();
}

QSize ImageWidget::pixelSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void ImageWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QSize covered = pixelSize();
    if (m_picture.width() < covered.width() || m_picture.height() < covered.height())
        painter.fillRect(event->rect(), palette().window());
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0) {
        painter.drawImage(event->rect().topLeft(), m_picture, event->rect());
        return;
    }
    // The picture was drawn in device pixels; each of them lands on one.
    const QRectF target(event->rect());
    const QRectF source(target.topLeft() * ratio, target.size() * ratio);
    painter.drawImage(target, m_picture, source);
}
