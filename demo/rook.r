/* rook.r: moves along straight lines and fires ahead. */
/* strength: 280 */
main()
{
  while (1) {
    drive(0, 70);
    if (scan(0, 10) > 0) cannon(0, scan(0, 10));
    drive(180, 70);
    if (scan(180, 10) > 0) cannon(180, scan(180, 10));
  }
}
