// The state the dialog opens in: the command line's options, or the choices
// remembered from the last run.
#include <QAbstractButton>
#include <QComboBox>
#include <vector>

#include "resources/dialog_template.h"
#include "ui/main_dialog.h"
#include "ui/remembered_choices.h"

namespace pixolo {

namespace {

// The buttons that show `start`, one for each option.
std::vector<int> ButtonsShowing(const job::StartOptions& start) {
  using namespace resources;
  const ConversionSettings& settings = start.conversion.settings;
  int method = kMethodA;
  switch (settings.paletteMode) {
    case PaletteMode::kA: method = kMethodA; break;
    case PaletteMode::kB: method = kMethodB; break;
    case PaletteMode::kC: method = kMethodC; break;
    case PaletteMode::kD: method = kMethodD; break;
    case PaletteMode::kE: method = kMethodE; break;
  }
  int resize = kResizeNone;
  switch (start.conversion.resize) {
    case ResizeMode::kNone: resize = kResizeNone; break;
    case ResizeMode::kFit: resize = kResizeFit; break;
    case ResizeMode::kFill: resize = kResizeFill; break;
  }
  // The method comes before the intermediate colours: choosing E turns them
  // on, and the command line may have turned them off again.
  return {settings.interlace ? kInterlaceOn : kInterlaceOff,
          settings.forceWhite ? kForceWhiteYes : kForceWhiteNo,
          method,
          settings.intermediateColours ? kIntermediateOn : kIntermediateOff,
          settings.tiles ? kTilesOn : kTilesOff,
          settings.colourZeroBlack ? kColourZeroBlackYes : kColourZeroBlackNo,
          start.output.checkBitmap ? kCheckBitmapYes : kCheckBitmapNo,
          resize};
}

}  // namespace

void MainDialog::Start(const job::StartOptions& given) {
  // Each button is clicked as the user would, so that the options follow.
  const std::vector<int> buttons = given.given ? ButtonsShowing(given) : RememberedButtons();
  for (const int id : buttons) {
    findChild<QAbstractButton*>(QStringLiteral("control%1").arg(id))->click();
  }
  if (given.given) {
    const int index = colourCountBox_->findText(QString::number(given.conversion.settings.colourCount));
    colourCountBox_->setCurrentIndex(index);
    OnColourCountChosen(index);
    ShowColourCountInForce();
  }
  // The start state itself is not remembered, only what the user chooses
  // afterwards.
  for (const int id : RememberedControlsButtons()) {
    connect(findChild<QAbstractButton*>(QStringLiteral("control%1").arg(id)), &QAbstractButton::clicked, this,
            [id] { RememberButton(id); });
  }
}

}  // namespace pixolo
