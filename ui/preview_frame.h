// Control 1001: the frame that shows the PreviewBitmap, stretched to the
// frame's size in both directions.
#pragma once

#include <QWidget>
#include <cstdint>

#include "job/convert_file.h"

namespace pixolo {

class PreviewFrame : public QWidget {
  Q_OBJECT
 public:
  // `picture` is the converter's preview, read at every paint.
  PreviewFrame(const job::PreviewPicture& picture, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  job::PreviewPicture picture_;
};

}  // namespace pixolo
