#pragma once

#include "DiklatWindow.h"
#include "ReportComponent.h"
#include "ReportJobs.h"
#include "WindowContext.h"

#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class UpDown;

// What the two print windows share: the title, the copies counter, the destination options, the
// CETAK and CANC&EL buttons and the report component the window owns for as long as it is open.
class PrintWindow : public DiklatWindow {
    Q_OBJECT
public:
    ~PrintWindow() override;

    // The instance this window owns; nullptr while it could not be made.
    ReportComponent* component() const { return component_.get(); }

protected:
    PrintWindow(WindowContext context, ReportComponentFactory factory, const QString& name, const QString& title,
                const char* reportFile, int heightTwips, QWidget* parent);

    // The report job with the window's choices.
    virtual void runJob(ReportComponent& component, std::optional<qint32> destination, qint16 copies) = 0;
    // What CETAK does: the report job with the window's component. A window that prints otherwise
    // (the certificates) does its own; it reports its failures as ReportError or DataError.
    virtual void carryOut(std::optional<qint32> destination, qint16 copies);

    QRadioButton* addOption(const char* name, const QString& caption, QWidget* parent, QButtonGroup* group, int id,
                            int left, int top, int width);
    // 0 for Preview, 1 for Printer, none while neither was chosen.
    std::optional<qint32> chosenDestination() const;

    QLabel* title_;
    QLabel* copiesLabel_;
    QLineEdit* copies_;
    UpDown* counter_;
    QLabel* sheetsLabel_;
    QRadioButton* preview_ = nullptr;
    QRadioButton* printer_ = nullptr;
    QButtonGroup* destinations_;
    QPushButton* print_;
    QPushButton* cancel_;
    WindowContext context_;

private:
    void buildCounterRow();
    void buildButtons(int heightTwips);
    void showCopies(int value);
    void print();
    bool makeComponent();

    ReportComponentFactory factory_;
    QString reportFile_;
    std::unique_ptr<ReportComponent> component_;
    QString componentError_;
};

// frmcetak: the SPP report, all results or those passed or failed, to the preview or the printer.
class SppPrintWindow : public PrintWindow {
    Q_OBJECT
public:
    SppPrintWindow(WindowContext context, ReportComponentFactory factory, QWidget* parent = nullptr);

protected:
    void runJob(ReportComponent& component, std::optional<qint32> destination, qint16 copies) override;

private:
    std::optional<ReportJobs::ResultChoice> chosenResults() const;

    QButtonGroup* results_;
};

// frmcetbdp: the BDP report, to the preview or the printer.
class BdpPrintWindow : public PrintWindow {
    Q_OBJECT
public:
    BdpPrintWindow(WindowContext context, ReportComponentFactory factory, QWidget* parent = nullptr);

protected:
    void runJob(ReportComponent& component, std::optional<qint32> destination, qint16 copies) override;
};
