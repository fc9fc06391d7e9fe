// zelm_bench_qt_dialog <rows>: the reference for the dialog bench, a plain Qt Widgets dialog of
// the configuration dialog's size holding a list of that many rows, shown centred on the screen
// until it is closed or ended by a signal.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QStringList>
#include <QVBoxLayout>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 999;
    QStringList items;
    for (int i = 0; i < rows; ++i)
        items << QString("/home/someone/Videos/holiday/clip number %1.mpg").arg(i);
    QDialog dialog;
    dialog.setWindowTitle("Qt reference dialog");
    auto* list = new QListWidget(&dialog);
    list->addItems(items);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    dialog.resize(521, 474);  // zelm's dialog on a 1920x1080 screen
    dialog.show();
    return app.exec();
}
