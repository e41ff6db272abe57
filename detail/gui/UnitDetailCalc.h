#pragma once
// TFormDetailCalc: the window of the maximised calculation area. It is an empty resizable
// window; the detail panel moves into it (filling it) while the F11 item of the grid's
// popup menu is checked, and goes back to the main window when it closes.
#include <QWidget>

class TFormDetailCalc : public QWidget {
    Q_OBJECT
public:
    explicit TFormDetailCalc(QWidget *owner);
    ~TFormDetailCalc() override;

    // Puts the widget into the window, filling its client area.
    void adopt(QWidget *client);
    // The widget it holds, nullptr once it has been given back.
    QWidget *client() const;

signals:
    // The window closes (or goes away without closing): the client must be taken back now.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void announceClosed();
    bool m_announced = false;
};
