-- The 32 preset rows of each demo matrix; "NULL" means the preset has no description.
-- scripts/run-demo.sh starts the simulated matrices with these scenes stored:
--   网口演示矩阵: 1 one input per output, 2 the computer (input 3) everywhere,
--                 3 camera 1 everywhere (stored, no description);
--   串口演示矩阵: 1 the player (input 1) on every screen, 2 one input per output.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32),
  m(seq, name) AS (VALUES (1, '网口演示矩阵'), (2, '串口演示矩阵'), (3, '离线演示矩阵'))
INSERT INTO "ScreenDescDB" ("Name", "SCREEN_NO", "DESC")
  SELECT name, i, 'NULL' FROM m JOIN n ORDER BY seq, i;

UPDATE "ScreenDescDB" SET "DESC" = '会议模式' WHERE "Name" = '网口演示矩阵' AND "SCREEN_NO" = 1;
UPDATE "ScreenDescDB" SET "DESC" = '演示模式' WHERE "Name" = '网口演示矩阵' AND "SCREEN_NO" = 2;
UPDATE "ScreenDescDB" SET "DESC" = '全屏播放' WHERE "Name" = '串口演示矩阵' AND "SCREEN_NO" = 1;
UPDATE "ScreenDescDB" SET "DESC" = '分屏显示' WHERE "Name" = '串口演示矩阵' AND "SCREEN_NO" = 2;
