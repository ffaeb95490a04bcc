#pragma once

#include <QWidget>
#include <memory>

class MessageService;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class ReportDocument;
class Settings;

// The report's preview window: one page at a time, drawn only when shown, so the first page is
// there at once however long the report is. From here the clerk can also print it, or save it as a
// PDF or as an Excel workbook of its rows.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    ReportPreview(std::shared_ptr<const ReportDocument> document, MessageService& messages, Settings& settings,
                  QWidget* parent = nullptr);

    int currentPage() const { return page_; }
    void showPage(int index);
    // The page as drawn on screen at the chosen zoom.
    QImage renderPage(int index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void printDocument();
    void savePdf();
    void saveExcel();
    // The name the save dialogs propose, without its extension.
    QString proposedName() const;
    void zoomChanged();
    void updateButtons();

    std::shared_ptr<const ReportDocument> document_;
    MessageService& messages_;
    Settings& settings_;
    int page_ = 0;
    double zoom_ = 1.0;
    QScrollArea* scroll_;
    QLabel* pageView_;
    QLabel* pageLabel_;
    QPushButton* first_;
    QPushButton* previous_;
    QPushButton* next_;
    QPushButton* last_;
    QComboBox* zoomBox_;
};
