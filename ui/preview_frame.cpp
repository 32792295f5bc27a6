#include "ui/preview_frame.h"

#include <QImage>
#include <QPainter>

#include "engine/image_converter.h"

namespace pixolo {

PreviewFrame::PreviewFrame(const uint8_t* bitmap, QWidget* parent)
    : QWidget(parent), bitmap_(bitmap) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewFrame::paintEvent(QPaintEvent*) {
  // The image describes the pixels where they are; nothing is copied.
  const QImage pixels(bitmap_ + kBitmapHeaderSize, kPlaneWidth, kPlaneHeight, kPreviewRowBytes,
                      QImage::Format_BGR888);
  QPainter painter(this);
  // The rows are stored bottom row first: draw upside down.
  painter.translate(0, height());
  painter.scale(1, -1);
  painter.drawImage(QRectF(0, 0, width(), height()), pixels);
}

}  // namespace pixolo
