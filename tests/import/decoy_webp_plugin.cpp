// An image-format plugin that claims WebP and reads nothing. Found first on
// QT_PLUGIN_PATH, it takes the format's name from the installed WebP
// plugin, which Qt then leaves out: Qt has no WebP reader, as on a machine
// without the plugin, and nothing of the program is changed for the test.
#include <QImageIOPlugin>

class DecoyWebpPlugin : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "decoy_webp_plugin.json")

 public:
  Capabilities capabilities(QIODevice*, const QByteArray&) const override { return {}; }
  QImageIOHandler* create(QIODevice*, const QByteArray& = QByteArray()) const override {
    return nullptr;
  }
};

#include "decoy_webp_plugin.moc"
