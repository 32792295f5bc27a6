#include "ui/preview_frame.h"

#include <QImage>
#include <QPainter>

namespace pixolo {

PreviewFrame::PreviewFrame(const job::PreviewPicture& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewFrame::paintEvent(QPaintEvent*) {
  // The image describes the pixels where they are; nothing is copied.
  const QImage pixels(picture_.pixels, picture_.width, picture_.height, picture_.rowBytes,
                      QImage::Format_BGR888);
  QPainter painter(this);
  // The rows are stored bottom row first: draw upside down.
  painter.translate(0, height());
  painter.scale(1, -1);
  painter.drawImage(QRectF(0, 0, width(), height()), pixels);
}

}  // namespace pixolo
