// quavel: normal modes of a vibrational-frequency output, animated in a
// window and saved as an EPS picture.  This is the core, with no GL call: the
// reader, the scene (rotation, transform, projection, painter's sort), the
// keys and the mouse, the status line and the EPS writer.  The freeglut shell
// (main.cpp) registers the callbacks and draws the lists made here.
//
// Indexing: arrays from 0; centre numbers of the file (1-based) are turned
// into indices where they are read.  The current mode m stays 1-based, as the
// status line prints it.  All coordinates and values are 32-bit floats.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace karvo::quavel {

constexpr int kMaxCentres = 500;
constexpr int kMaxBonds = 500;
constexpr int kMaxEntries = 1495;  // modes, and each of the four mode lists
constexpr int kDiskPoints = 25;
constexpr double kTwoPi = 6.2831853071796;
constexpr float kDegree = 0.01745329f;  // radian per degree
constexpr int kDefaultSize = 500;

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Rgb {
  float r, g, b;
};

struct Bond {
  int a, b;  // centre indices, a < b
  Vec3 mid;  // resting midpoint, centred coordinates
};

enum ItemKind { kAtom = 1, kBond = 2 };

struct Item {
  float key;
  int kind;
  int index;
};

// Everything the viewer keeps for the whole run.
struct Viewer {
  std::FILE* out = stdout;  // the listing

  // Molecule, centred after loading.
  int ncent = 0;
  std::array<Vec3, kMaxCentres> x{};
  std::array<int, kMaxCentres> atnum{};
  std::vector<float> freq, dip, rot, ema;
  int nmode = 0;
  std::vector<Vec3> disp;  // displacement of centre c in mode k+1 at k * ncent + c
  std::vector<Bond> bonds;
  float wmin = 0, wmax = 0;

  std::string file, eps_name, title;
  std::array<float, kDiskPoints> cosk{}, sink{};

  // View.
  float phi = 0, theta = 0, psi = 0;  // degrees
  float R[3][3] = {};
  float scale = 0.7f, eye = 30.0f;
  float size = 0.2f;
  int show_atoms = 1, show_bonds = 1, show_vectors = 0;
  int mode = 1;
  int phase = 0, nphase = 20;
  float amp = 0;

  // Last scene.
  bool scene_built = false;
  std::vector<Vec3> P, F, B, Q;
  std::vector<Item> list;

  // Mouse.
  int last_x = 1, last_y = 1, last_button = 1;
};

// Radius tables and colours by atomic number 1 to 18.
float short_radius(int z);
float long_radius(int z);
Rgb colour(int z);

// ---- reader (LOAD_FREQ) ----
// The start of the view state: disk tables, angles, rotation, mode, phases.
void init_view(Viewer& v);
// Reads the file, prints the counts, centres the molecule, finds the bonds
// and the window range.  Returns 0, or the exit status: 1 (cannot open, bad
// input), 2 (too many centres), 3 (too many bonds).
int LOAD_FREQ(Viewer& v, const std::string& file);

// ---- scene ----
void EULER_ROT(Viewer& v);
Vec3 transform(const Viewer& v, const Vec3& p);
// Screen point of a transformed point; false on the eye's plane (P2 = 0)
// and where the point has no finite screen position: neither is drawn.
bool project(const Viewer& v, const Vec3& p, float& u, float& w);
void BUILD_SCENE(Viewer& v);

// What the display callback draws, in order.
struct Prim {
  enum Kind { kDisk, kLine } kind;
  float x1, y1, x2, y2;  // disk: centre and (x2) radius; line: its ends
  float width;           // line width
  Rgb c;
};
std::vector<Prim> draw_list(const Viewer& v);

// ---- animation and commands ----
void ANIM_STEP(Viewer& v);
struct KeyEffect {
  bool exit = false;        // ESC: end with status 1
  bool idle_start = false;  // g
  bool idle_stop = false;   // s
  bool redisplay = false;
};
KeyEffect KEYBOARD_CB(Viewer& v, unsigned char key);
void MOUSE_CB(Viewer& v, int button, int state, int x, int y);
// True when the view turned (the shell posts a redisplay).
bool MOTION_CB(Viewer& v, int x, int y);
void print_status(const Viewer& v);

// ---- EPS picture ----
// The picture of the last scene (built now if none was) on f.
void write_eps(Viewer& v, std::FILE* f);
// The key P: writes eps_name through a temporary that takes the name only
// when complete; on failure prints "open failed for file" and goes on.
void WRITE_EPS(Viewer& v);

// ---- command line ----
struct Args {
  std::string file;
  int size = kDefaultSize;
};
// Prints the banner, checks the arguments and fills the names of v.
// Returns 0, or the exit status (1) after the usage or a bad SIZE.
int parse_args(Viewer& v, int argc, char** argv, Args& a);

}  // namespace karvo::quavel
