// The main dialog: the dropped files, the seven options, the live preview of
// the first file, the batch conversion and its stop and close rules.
#pragma once

#include <QDialog>
#include <QIcon>
#include <memory>
#include <optional>
#include <string>

#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "job/convert_file.h"

class QButtonGroup;
class QComboBox;
class QListWidget;
class QRadioButton;

namespace pixolo {

class PreviewFrame;

class MainDialog : public QDialog {
  Q_OBJECT
 public:
  explicit MainDialog(QWidget* parent = nullptr);
  ~MainDialog() override;

  // The command of "変換": converts every file of the list and writes its
  // page images (and check bitmap on request), then reports in one message.
  void ConvertAll();
  // Paints the PreviewBitmap into the preview frame now.
  void DrawPreview();

  // While a batch runs, ending the dialog waits until the batch has returned.
  void done(int result) override;

  // The dialog's state, for a look from outside.
  const FileList& fileList() const { return files_; }
  const ConversionSettings& settings() const { return settings_; }
  ResizeMode resizeMode() const { return resizeMode_; }
  ImageConverter& converter() { return *worker_.converter; }
  const ScratchPool& pool() const { return worker_.pool; }
  bool busy() const { return busy_ != 0; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void OnDropFiles(const QStringList& paths);
  void OnOptionClicked(int id);
  void OnColourCountChosen(int index);
  void OnColourCountTyped(const QString& text);
  void OnExit();
  void RefreshPreview();
  void PumpEvents();
  void ShowMessage(const QString& text);

  // Everything the conversion reads, made before the converter.
  ConversionSettings settings_;
  FileList files_;
  // How a picture is brought to the screen: kNone takes bitmap files as they are.
  ResizeMode resizeMode_ = ResizeMode::kNone;
  // The converter and its pool, for the preview and the batch.
  job::Worker worker_;
  int busy_ = 0;
  int stopRequest_ = 0;
  // The end the user asked for while a batch ran.
  std::optional<int> pendingResult_;
  // A quit request arrived during the batch.
  bool quitRequested_ = false;

  QIcon icon_;
  QListWidget* fileListBox_ = nullptr;
  PreviewFrame* previewFrame_ = nullptr;
  QComboBox* colourCountBox_ = nullptr;
  QRadioButton* noCheckBitmapButton_ = nullptr;
};

}  // namespace pixolo
