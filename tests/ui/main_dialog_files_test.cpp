// Files into the dialog: drops of real URL lists, Ctrl+O and Ctrl+V, the
// list they fill and its limit, and the entry the preview shows.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QModelIndex>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "tests/ui/dialog_test_support.h"

using pixolo::test::Encoded;
using pixolo::test::MessageBoxAnswerer;
using pixolo::test::PreviewFileSizeField;
using pixolo::test::PreviewIsBlack;
using pixolo::test::PreviewTopLeft;

class MainDialogFilesTest : public pixolo::test::MainDialogFixture {
  Q_OBJECT

 private slots:
  void dropListsThreeFilesInOrderAndPreviewsTheFirst() {
    const QStringList files = {WriteBmp("c-first.bmp", 64, 48, {255, 255, 255}),
                               WriteBmp("a-second.bmp", 72, 48, {255, 0, 0}),
                               WriteBmp("b-third.bmp", 80, 48, {0, 0, 255})};
    Drop(files);
    QCOMPARE(ListedPaths(), files);
    QCOMPARE(FileListPaths(), files);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[0])));
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(255, 255, 255));
    // The frame shows it: white at the top left, black beyond the picture.
    const QImage shown = Control<QWidget>(1001)->grab().toImage();
    QCOMPARE(shown.pixelColor(2, 2), QColor(255, 255, 255));
    QCOMPARE(shown.pixelColor(shown.width() - 3, shown.height() - 3), QColor(0, 0, 0));
    QCOMPARE(dialog_->converter().pool().count(), 0);
  }

  void secondDropReplacesTheList() {
    Drop({WriteBmp("one.bmp", 64, 48, {255, 255, 255}), WriteBmp("two.bmp", 72, 48, {0, 0, 0}),
          WriteBmp("three.bmp", 80, 48, {0, 0, 0})});
    const QStringList second = {WriteBmp("four.bmp", 88, 48, {255, 0, 0}),
                                WriteBmp("five.bmp", 96, 48, {0, 0, 0})};
    Drop(second);
    QCOMPARE(ListedPaths(), second);
    QCOMPARE(FileListPaths(), second);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(second[0])));
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(255, 0, 0));
  }

  void nonBitmapFirstFileGivesBlackPreview() {
    Drop({WriteBmp("first.bmp", 64, 48, {255, 255, 255})});
    QVERIFY(!PreviewIsBlack(*dialog_));
    const QString text = QString::fromStdString(dir_->File("notes.txt"));
    pixolo::test::WriteBytes(text.toStdString(), {'h', 'i'});
    const QStringList files = {text, WriteBmp("good.bmp", 64, 48, {255, 255, 255})};
    Drop(files);
    QCOMPARE(ListedPaths(), files);
    QVERIFY(PreviewIsBlack(*dialog_));
    const QImage shown = Control<QWidget>(1001)->grab().toImage();
    QCOMPARE(shown.pixelColor(2, 2), QColor(0, 0, 0));
  }

  void dropOfTheMostFilesIsTaken() {
    // Only the first file exists: the preview converts no other.
    const QString first = WriteBmp("pic.bmp", 64, 48, {255, 255, 255});
    constexpr int kMost = pixolo::job::FileList::kLimit - 1;
    QList<QUrl> urls;
    urls.reserve(kMost);
    urls << QUrl::fromLocalFile(first);
    const QString base = QString::fromStdString(dir_->File("many"));
    for (int i = 1; i < kMost; ++i) urls << QUrl::fromLocalFile(base + QString::number(i) + ".bmp");
    MessageBoxAnswerer answerer;
    DropUrls(urls);
    QCOMPARE(answerer.texts, QStringList{});
    auto* list = Control<QListWidget>(1000);
    QCOMPARE(list->count(), kMost);
    QCOMPARE(dialog_->fileList().count(), kMost);
    QCOMPARE(list->item(0)->text(), first);
    QCOMPARE(Encoded(dialog_->fileList().Entry(0)), first);
    const QString last = base + QString::number(kMost - 1) + ".bmp";
    QCOMPARE(list->item(kMost - 1)->text(), last);
    QCOMPARE(Encoded(dialog_->fileList().Entry(kMost - 1)), last);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(first)));
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(255, 255, 255));
    QCOMPARE(dialog_->converter().pool().count(), 0);
  }

  void dropOfTooManyFilesIsRefused() {
    Drop({WriteBmp("pic.bmp", 64, 48, {255, 255, 255})});
    const uint32_t previewBefore = PreviewFileSizeField(*dialog_);
    QList<QUrl> urls;
    urls.reserve(pixolo::job::FileList::kLimit);
    const QString base = QString::fromStdString(dir_->File("many"));
    for (int i = 0; i < pixolo::job::FileList::kLimit; ++i) {
      urls << QUrl::fromLocalFile(base + QString::number(i) + ".bmp");
    }
    MessageBoxAnswerer answerer;
    DropUrls(urls);
    QCOMPARE(answerer.texts, QStringList{QStringLiteral("ファイルが多過ぎます")});
    QCOMPARE(answerer.captions, QStringList{QCoreApplication::applicationName()});
    QVERIFY(answerer.onlyOk);
    QCOMPARE(Control<QListWidget>(1000)->count(), 0);
    QCOMPARE(dialog_->fileList().count(), 0);
    QCOMPARE(PreviewFileSizeField(*dialog_), previewBefore);  // no refresh
    QCOMPARE(dialog_->converter().pool().count(), 0);
  }

  void ctrlOChoosesFiles() {
    const QStringList files = {WriteBmp("b 二番.bmp", 72, 48, {255, 0, 0}), WriteBmp("a.bmp", 64, 48, {0, 0, 255}),
                               WriteBmp("c.BMP", 80, 48, {0, 0, 0})};
    pixolo::test::WriteBytes(dir_->File("notes.txt"), {'x'});
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(dir_->File("d.png").c_str(), "png"));
    const QString folder = QString::fromStdString(dir_->path().string());
    QStringList filters;
    QStringList shown;
    QStringList chosen;
    // The chooser is answered as a user would: the folder typed into its
    // name field and entered, two files clicked (the second with Ctrl), then
    // its Open button.
    auto answer = [&](QFileDialog* chooser) {
      QCOMPARE(chooser->fileMode(), QFileDialog::ExistingFiles);
      filters = chooser->nameFilters();
      auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(edit != nullptr);
      edit->setText(folder);
      QTest::keyClick(edit, Qt::Key_Return);
      QTRY_COMPARE(QFileInfo(chooser->directory().absolutePath()), QFileInfo(folder));
      auto* view = chooser->findChild<QAbstractItemView*>("listView");
      QVERIFY(view != nullptr);
      QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 4);
      QModelIndex first, second;
      for (int row = 0; row < 4; ++row) {
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        shown << index.data().toString();
        if (shown.last() == "b 二番.bmp") first = index;
        if (shown.last() == "a.bmp") second = index;
      }
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(second).center());
      chosen = chooser->selectedFiles();
      chooser->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
    };
    QTimer::singleShot(0, this, [&] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (chooser == nullptr) return;
      answer(chooser);
      if (chooser->isVisible()) chooser->reject();  // a check failed: let the test end
    });
    QTest::keyClick(dialog_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(filters, QStringList{QStringLiteral(
                          "画像 (*.bmp *.BMP *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.gif *.GIF "
                          "*.webp *.WEBP *.tif *.TIF *.tiff *.TIFF)")});
    shown.sort();
    QCOMPARE(shown, QStringList({"a.bmp", "b 二番.bmp", "c.BMP", "d.png"}));  // no notes.txt
    QCOMPARE(QSet<QString>(chosen.begin(), chosen.end()), QSet<QString>({files[0], files[1]}));
    // The list takes the chosen files in the chooser's order, and the
    // preview shows the first.
    QCOMPARE(ListedPaths(), chosen);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(chosen[0])));

    // Cancelled, the chooser changes nothing.
    QTimer::singleShot(0, this, [] {
      if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) chooser->reject();
    });
    QTest::keyClick(dialog_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(ListedPaths(), QStringList({files[0], files[1]}));
  }

  // The ways in are on screen: the empty list names them, and the open
  // button opens the same chooser as Ctrl+O.
  void openButtonAndTheEmptyListsCaption() {
    const QString path = WriteBmp("a.bmp", 64, 48, {0, 0, 255});
    auto* list = Control<QListWidget>(1000);
    auto* caption = list->viewport()->findChild<QLabel*>();
    QVERIFY(caption != nullptr);
    QVERIFY(caption->isVisible());
    QCOMPARE(caption->text(), QStringLiteral("ここにファイルをドロップ、開く… (Ctrl+O) または貼り付け (Ctrl+V)"));
    QCOMPARE(list->accessibleDescription(), caption->text());
    auto* open = dialog_->findChild<QPushButton*>(QStringLiteral("openButton"));
    QVERIFY(open != nullptr);
    QCOMPARE(open->text(), QStringLiteral("開く…"));
    QCOMPARE(QAccessible::queryAccessibleInterface(open)->text(QAccessible::Name), QStringLiteral("ファイルを開く"));

    bool answered = false;
    QTimer::singleShot(0, this, [&] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (chooser == nullptr) return;
      answered = true;
      chooser->selectFile(path);
      chooser->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
    });
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(answered);
    QCOMPARE(ListedPaths(), QStringList{path});
    QVERIFY(!caption->isVisible());
    dialog_->OpenFiles({});
    QCOMPARE(ListedPaths(), QStringList{});
    QVERIFY(caption->isVisible());
  }

  void ctrlVPastesFiles_data() {
    QTest::addColumn<QString>("kind");  // "urls" or "text"
    QTest::addColumn<QString>("content");  // %1 stands for the temporary folder
    QTest::addColumn<QStringList>("names");
    QTest::newRow("URL list") << "urls" << "" << QStringList{"b 二番.bmp", "a.bmp"};
    QTest::newRow("file URIs as text")
        << "text" << "file://%1/b%20%E4%BA%8C%E7%95%AA.bmp\r\nfile://%1/a.bmp\r\n" << QStringList{"b 二番.bmp", "a.bmp"};
    QTest::newRow("paths as text") << "text" << "%1/b 二番.bmp\n\n  %1/a.bmp  \nhttps://example.org/c.bmp\n"
                                   << QStringList{"b 二番.bmp", "a.bmp"};
  }

  void ctrlVPastesFiles() {
    QFETCH(QString, kind);
    QFETCH(QString, content);
    QFETCH(QStringList, names);
    const QString folder = QString::fromStdString(dir_->path().string());
    QStringList expected;
    for (int i = 0; i < names.size(); ++i) expected << WriteBmp(names[i], 64 + 8 * i, 48, {255, 255, 255});
    Drop({WriteBmp("before.bmp", 96, 48, {0, 0, 0})});

    auto* mime = new QMimeData;
    if (kind == "urls") {
      QList<QUrl> urls;
      for (const QString& path : expected) urls << QUrl::fromLocalFile(path);
      mime->setUrls(urls);
    } else {
      mime->setText(content.arg(folder));
    }
    QGuiApplication::clipboard()->setMimeData(mime);
    Control<QListWidget>(1000)->setFocus();
    QTest::keyClick(dialog_.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(ListedPaths(), expected);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(expected[0])));

    // In the colour count's field, Ctrl+V pastes text into the field.
    QGuiApplication::clipboard()->setText(QStringLiteral("1"));
    QLineEdit* edit = Control<QComboBox>(1014)->lineEdit();
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("41"));
    QCOMPARE(ListedPaths(), expected);
  }

  void dropsNeverMove_data() {
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("modifiers");  // Shift proposes moving where moving is offered
    QTest::addColumn<bool>("taken");
    QTest::newRow("copy") << int(Qt::CopyAction) << int(Qt::NoModifier) << true;
    QTest::newRow("copy or move, move proposed") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::ShiftModifier)
                                                 << true;
    QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::NoModifier) << false;
    QTest::newRow("link only") << int(Qt::LinkAction) << int(Qt::NoModifier) << false;
  }

  void dropsNeverMove() {
    QFETCH(int, offered);
    QFETCH(int, modifiers);
    QFETCH(bool, taken);
    const QStringList before = {WriteBmp("before.bmp", 96, 48, {0, 0, 0})};
    Drop(before);
    const QString file = WriteBmp("dragged.bmp", 64, 48, {255, 255, 255});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const auto actions = Qt::DropActions(offered);
    const auto keys = Qt::KeyboardModifiers(modifiers);
    const QPoint at = Control<QWidget>(1001)->geometry().center();

    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, keys);
    // With Shift the drag proposes moving whenever it may.
    if (keys == Qt::ShiftModifier) QCOMPARE(enter.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(dialog_.get(), &enter);
    QCOMPARE(enter.isAccepted(), taken);
    if (taken) QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, keys);
    QApplication::sendEvent(dialog_.get(), &move);
    QCOMPARE(move.isAccepted(), taken);
    if (taken) QCOMPARE(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, keys);
    QApplication::sendEvent(dialog_.get(), &drop);
    QCOMPARE(drop.isAccepted(), taken);
    if (taken) QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(ListedPaths(), taken ? QStringList{file} : before);
  }

  void selectedEntryIsPreviewed() {
    const QStringList files = {WriteBmp("one.bmp", 64, 48, {255, 255, 255}),
                               WriteBmp("two.bmp", 72, 48, {255, 0, 0}),
                               WriteBmp("three.bmp", 80, 48, {0, 0, 255})};
    Drop(files);
    auto* list = Control<QListWidget>(1000);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[0])));

    // A click on the third entry previews it; an option change keeps it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(dialog_->previewIndex(), 2);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[2])));
    QCOMPARE(PreviewTopLeft(*dialog_), QColor(0, 0, 255));
    BlackOutPreview();
    Click(1007);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[2])));
    QTest::keyClicks(Control<QComboBox>(1014)->lineEdit(), "\b3");
    QCOMPARE(dialog_->settings().colourCount, 3);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[2])));

    // The arrow keys move the preview with the selection.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[1])));

    // New files go back to the first entry, with no selection left.
    Drop(files);
    QCOMPARE(dialog_->previewIndex(), 0);
    QCOMPARE(list->selectedItems().size(), 0);
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[0])));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    dialog_->OpenFiles({files[2], files[0]});
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[2])));
    QCOMPARE(dialog_->previewIndex(), 0);

    // The batch still shows each file it converts, whatever is selected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    MessageBoxAnswerer answerer;
    Control<QPushButton>(1002)->click();
    QCOMPARE(answerer.texts, QStringList{"終了しました"});
    QCOMPARE(PreviewFileSizeField(*dialog_), uint32_t(FileSize(files[0])));
  }
};

int main(int argc, char** argv) { return pixolo::test::RunDialogTests<MainDialogFilesTest>(argc, argv); }

#include "main_dialog_files_test.moc"
