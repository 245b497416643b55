// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include <QMainWindow>
#include <QPointer>

#include "store/record_store.h"

class QAction;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QLabel;
class QLineSeries;
class QRadioButton;
class QScrollBar;
class QValueAxis;

namespace qalix {

class Info;

/// The main window: the field panel of 33 rows, the record navigator, the
/// chart of one field and the menus. It owns the record store and all the
/// state of a run; every text it shows comes from the core.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    /// `decimalPoint` is the separator of the number texts (the user's
    /// regional settings in the program, fixed in tests).
    explicit Form1(char decimalPoint, QWidget* parent = nullptr);
    ~Form1() override;

    RecordStore& Store() { return store_; }
    const RecordStore& Store() const { return store_; }

    /// Fills the value boxes and the uptime box from record `k`, 1 to RecordCount().
    void ShowRecord(int k);
    /// Refills the chart with `field` (1 to 33) over all stored records: a line,
    /// or bars while "B" is on. Field 0 (nothing selected yet) gives an empty chart.
    void DrawFieldChart(int field);
    /// The selection of `field` for the chart, as a click on its option button does.
    void SelectField(int field);
    /// The charted field, 0 until the first selection.
    int ChartField() const { return chartField_; }
    /// Brings the navigator, the position text, the selection of field 5, the
    /// panel and the chart up to date with the store, as after a load.
    void FinishLoad();

signals:
    /// A command failed or has something the operator must read; the program
    /// shows it in a message box, tests read it from here.
    void errorOccurred(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildFieldPanel(QWidget* client);
    void BuildChartGroup(QWidget* client);
    void BuildBottomLine(QWidget* client);
    void BuildMenus();
    void NavigatorChanged(int position);
    void WritePositionText(int position);
    void ShowInfo();
    void ExitProgram();

    char decimalPoint_;
    RecordStore store_;
    int chartField_ = 0;

    std::array<QRadioButton*, kFieldCount + 1> options_{};  // index 0 unused: no field
    std::array<QLineEdit*, kFieldCount + 1> valueBoxes_{};
    std::array<QLabel*, kFieldCount + 1> unitLabels_{};
    QLineEdit* uptimeBox_ = nullptr;
    QGroupBox* chartGroup_ = nullptr;
    QChartView* chartView_ = nullptr;
    QChart* chart_ = nullptr;
    QLineSeries* lineSeries_ = nullptr;
    QBarSeries* barSeries_ = nullptr;
    QValueAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    QCheckBox* barCheck_ = nullptr;
    QLineEdit* statusLine_ = nullptr;
    QLineEdit* positionText_ = nullptr;
    QScrollBar* navigator_ = nullptr;
    QPointer<Info> info_;
};

}  // namespace qalix
