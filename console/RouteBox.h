#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;

// The route box (快速路由): a small box over the grid in which the operator types an input and
// an output. The main window fills in the candidates as the text changes; Enter takes the
// chosen one, Up and Down choose, Escape closes the box. It routes nothing itself.
class RouteBox : public QFrame
{
    Q_OBJECT
public:
    explicit RouteBox(QWidget *parent);

    struct Line
    {
        QString text;
        int output;
        int input;
    };
    // The candidates, best first, the first chosen; note says why there are none.
    void setCandidates(const QList<Line> &lines, const QString &note);

    // Shown empty over the top of area (in the parent's coordinates), the typing field focused.
    void openOver(const QRect &area);
    void closeBox();

    QLabel *Label1;       // "快速路由"
    QLineEdit *Edit1;     // what the operator types
    QListWidget *ListBox1; // the candidates
    QLabel *Label2;       // why there is no candidate

signals:
    void edited(const QString &text);
    void chosen(int output, int input);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void choose();
    void onFocusChanged(QWidget *old, QWidget *now);
    void fitHeight();

    QList<Line> m_lines;
    int m_maxHeight = 320; // the grid's height, less a margin
};
