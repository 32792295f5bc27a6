#include "ui/preview_frame.h"

#include <QImage>
#include <QPainter>

namespace pixolo {

PreviewFrame::PreviewFrame(const job::PreviewPicture& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewFrame::ShowPicture() { Show({}, false); }

void PreviewFrame::ShowWorking(const QString& text) { Show(text, true); }

void PreviewFrame::ShowFailure(const QString& text) { Show(text, false); }

void PreviewFrame::Show(const QString& text, bool working) {
  text_ = text;
  working_ = working;
  setAccessibleDescription(text);
  repaint();
}

void PreviewFrame::paintEvent(QPaintEvent*) {
  // The image describes the pixels where they are; nothing is copied.
  const QImage pixels(picture_.pixels, picture_.width, picture_.height, picture_.rowBytes,
                      QImage::Format_BGR888);
  QPainter painter(this);
  painter.save();
  // The rows are stored bottom row first: draw upside down.
  painter.translate(0, height());
  painter.scale(1, -1);
  painter.drawImage(QRectF(0, 0, width(), height()), pixels);
  painter.restore();
  if (working_) painter.fillRect(rect(), QColor(0, 0, 0, 160));
  if (text_.isEmpty()) return;
  // White on the black of a refused picture or the dimmed one, wrapped to
  // the frame with a margin of about two characters.
  const int margin = fontMetrics().averageCharWidth() * 2;
  painter.setPen(Qt::white);
  painter.setFont(font());
  painter.drawText(rect().adjusted(margin, margin, -margin, -margin),
                   Qt::AlignCenter | Qt::TextWordWrap, text_);
}

}  // namespace pixolo
