// Control 1001: the frame that shows the PreviewBitmap, stretched to the
// frame's size in both directions.
#pragma once

#include <QWidget>
#include <cstdint>

namespace pixolo {

class PreviewFrame : public QWidget {
  Q_OBJECT
 public:
  // `bitmap` is the 651,318-byte PreviewBitmap: a 54-byte header, then
  // 512 x 424 BGR pixels stored bottom row first. It is read at every paint.
  PreviewFrame(const uint8_t* bitmap, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const uint8_t* bitmap_;
};

}  // namespace pixolo
