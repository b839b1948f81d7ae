// The freeglut shell: the window, the callbacks and the drawing of the
// core's lists; everything else is in the core (quavel.h).
#include <GL/glut.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/stop.h"
#include "viewer/quavel/quavel.h"

namespace {

using namespace karvo::quavel;

// GLUT callbacks carry no user pointer, so they reach the viewer through this one. It must be set
// before any callback can run.
Viewer* g = nullptr;

// The centre and radius are in window units. Both GL modes close the outline themselves, so the
// first point is not repeated. The cosine and sine tables must have been filled by init_view.
void DISK(float x, float y, float r, int filled) {
  glBegin(filled ? GL_POLYGON : GL_LINE_LOOP);
  for (int k = 0; k < kDiskPoints; ++k) glVertex2f(x + r * g->cosk[k], y + r * g->sink[k]);
  glEnd();
}

void DISPLAY_CB() {
  glClear(GL_COLOR_BUFFER_BIT);
  BUILD_SCENE(*g);
  // Nothing here uses a depth test: the order of the list alone decides what covers what.
  for (const Prim& p : draw_list(*g)) {
    if (p.kind == Prim::kDisk) {
      glColor3f(p.c.r, p.c.g, p.c.b);
      DISK(p.x1, p.y1, p.x2, 1);
    } else {
      // GL does not accept a line width change between glBegin and glEnd, so each line gets its
      // own pair.
      glLineWidth(p.width);
      glColor3f(p.c.r, p.c.g, p.c.b);
      glBegin(GL_LINES);
      glVertex2f(p.x1, p.y1);
      glVertex2f(p.x2, p.y2);
      glEnd();
    }
  }
  glFlush();
  glutSwapBuffers();
}

// Runs only while the g key has it registered. The delay inside ANIM_STEP sets the pace, and the
// redraw then rebuilds the scene with the new amplitude.
void IDLE_CB() {
  ANIM_STEP(*g);
  glutPostRedisplay();
}

void KEY_CB(unsigned char key, int, int) {
  const KeyEffect e = KEYBOARD_CB(*g, key);
  if (e.exit) {
    std::fflush(stdout);
    // glutMainLoop does not hand control back to QUAVEL_MAIN here, so the program ends from inside
    // the callback.
    std::exit(1);
  }
  if (e.idle_start) glutIdleFunc(IDLE_CB);
  if (e.idle_stop) glutIdleFunc(nullptr);
  if (e.redisplay) glutPostRedisplay();
}

void BUTTON_CB(int button, int state, int x, int y) { MOUSE_CB(*g, button, state, x, y); }

void DRAG_CB(int x, int y) {
  if (MOTION_CB(*g, x, y)) glutPostRedisplay();
}

int QUAVEL_MAIN(int argc, char** argv) {
  // Static, so that g stays valid for callbacks until the process ends.
  static Viewer v;
  g = &v;
  Args a;
  // Checked before glutInit, so a wrong command line ends with its message without needing a
  // display.
  if (const int rc = parse_args(v, argc, argv, a)) return rc;
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutInitWindowSize(a.size, a.size);
  glutInitWindowPosition(50, 50);
  glutCreateWindow(v.title.c_str());
  // Must come before gluOrtho2D, which needs wmin and wmax, and before the main loop, whose
  // drawing needs the disk tables. A refused file ends the run with the reader's status.
  if (const int rc = LOAD_FREQ(v, a.file)) return rc;
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
  glClearColor(0, 0, 0, 0);
  glShadeModel(GL_FLAT);
  glViewport(0, 0, a.size, a.size);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(v.wmin, v.wmax, v.wmin, v.wmax);
  glutDisplayFunc(DISPLAY_CB);
  glutKeyboardFunc(KEY_CB);
  glutMouseFunc(BUTTON_CB);
  glutMotionFunc(DRAG_CB);
  print_status(v);
  glutMainLoop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(QUAVEL_MAIN, argc, argv); }
