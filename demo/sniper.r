/* sniper.r: waits in a corner and fires at what it sees. */
/* strength: 360 */
main()
{
  int dir;
  dir = 0;
  while (1) {
    if (scan(dir, 10) > 0) cannon(dir, scan(dir, 10));
    dir = (dir + 20) % 360;
  }
}
