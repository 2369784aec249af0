-- An upload's last call and its parts are answered once: sent again, they
-- are answered the same and change nothing more; an upload's age is its
-- first part's.
--
-- A last call sent again after it succeeded found no parts (the first one
-- had forgotten them), took the time of the repeat as the upload's start,
-- replaced the ranges again and added a second history row whose starred
-- count was the last part's alone. A part replayed under an old upload id
-- after its last call was stored anew with a fresh time, so the old upload's
-- last call, replayed after it, counted as the one that began last and
-- overwrote a newer upload of the same register.
--
-- Every upload sent under an id is now noted once, at its first call, with
-- the time it began (private.uploads); its last call notes its answer there.
-- A last call of an upload that has an answer gives that answer and changes
-- nothing; a part keeps its counts after the last call, so a repeat is
-- answered with them, and a part of new content under an upload that has
-- ended is refused (409) and changes nothing. Parts are no longer dropped
-- a day after they came: a part dropped and then sent again would begin its
-- upload anew, and the reservations of a dropped part belonged to nothing.

create table private.uploads (
  upload_id  text        not null,
  created_by uuid        not null,
  branch_id  text        not null,
  kind       text        not null check (kind in ('register', 'report')),
  overruns   integer     not null,
  began_at   timestamptz not null,
  summary    jsonb,      -- the last call's answer, once it came
  primary key (upload_id, created_by, branch_id, kind, overruns)
);
alter table private.uploads enable row level security;

-- The caller's upload `upload_key`, noted as begun now unless it began
-- before (parts stored before this table count from the first of them).
create function private.upload_began(upload_key text, in_branch text, of_kind text, side integer)
returns private.uploads
language plpgsql volatile security definer set search_path = '' as $$
declare
  held private.uploads;
begin
  insert into private.uploads (upload_id, created_by, branch_id, kind, overruns, began_at)
  values (upload_key, auth.uid(), in_branch, of_kind, side, coalesce(
            case of_kind
              when 'register' then (select min(p.created_at) from private.register_parts p
                                     where p.upload_id = upload_key and p.created_by = auth.uid()
                                       and p.branch_id = in_branch and p.overruns = side)
              else (select min(p.created_at) from private.reserved_parts p
                     where p.upload_id = upload_key and p.created_by = auth.uid()
                       and p.branch_id = in_branch and p.overruns = side)
            end, now()))
  on conflict do nothing;
  select * into held from private.uploads u
   where u.upload_id = upload_key and u.created_by = auth.uid() and u.branch_id = in_branch and u.kind = of_kind
     and u.overruns = side;
  return held;
end $$;

create function private.refuse_ended_upload() returns void
language plpgsql immutable set search_path = '' as $$
begin
  raise exception using errcode = 'PT409',
    message = 'انتهى هذا الرفع من قبل فلم يتغيّر شيء — ارفع الملف من جديد إن لزم';
end $$;

revoke execute on function private.upload_began(text, text, text, integer) from public;
revoke execute on function private.refuse_ended_upload() from public;

-- ---------------------------------------------------------------------------
-- Registers

create or replace function public.upload_register_part(p_upload text, p_branch text, p_overruns integer, p_starred jsonb)
returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  starred text[];
  key text;
  held private.register_parts;
  up private.uploads;
  reserved integer;
begin
  perform private.require_role(array['sysadmin']);
  if p_upload is null then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  perform private.check_upload_args(p_upload, p_branch, '', p_starred, 100000,
    'الحسابات المعلَّمة في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  starred := private.json_texts(p_starred);
  key := private.list_digest(starred);
  select * into held from private.register_parts p
   where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov
     and p.digest = key;
  if found then
    return jsonb_build_object('starred', held.starred, 'reserved_new', held.reserved);
  end if;
  up := private.upload_began(p_upload, p_branch, 'register', ov);
  if up.summary is not null then
    perform private.refuse_ended_upload();
  end if;
  reserved := private.reserve_uploaded(p_branch, ov, starred);
  insert into private.register_parts (upload_id, created_by, branch_id, overruns, starred, reserved, digest)
  values (p_upload, auth.uid(), p_branch, ov, cardinality(starred), reserved, key);
  return jsonb_build_object('starred', cardinality(starred), 'reserved_new', reserved);
end $$;

create or replace function public.upload_register(p_branch text, p_overruns integer, p_file text, p_ranges jsonb,
                                                  p_starred jsonb, p_upload text default null) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  upload uuid := gen_random_uuid();
  stamp text := private.utc_text(now());
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  began timestamptz := now();
  up private.uploads;
  own text[];
  starred text[];
  numbers bigint;
  ranges integer;
  strays bigint;
  reserved integer;
  parts_starred bigint := 0;
  parts_reserved bigint := 0;
  answer jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if p_ranges is null or jsonb_typeof(p_ranges) <> 'array' then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  if jsonb_array_length(p_ranges) > 10000 then
    raise exception using errcode = '22023',
      message = 'مديات الأرقام المتتابعة في الملف أكثر من 10,000 — قسّم الملف حسب السجل وارفع كل قسم وحده';
  end if;
  perform private.check_upload_args(p_upload, p_branch, p_file, p_starred, 100000,
    'الحسابات المعلَّمة في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  -- The upload began with its first part, or with this call; answered
  -- once, it is answered the same again.
  if p_upload is not null then
    up := private.upload_began(p_upload, p_branch, 'register', ov);
    if up.summary is not null then
      return up.summary;
    end if;
    began := up.began_at;
  end if;
  starred := private.json_texts(p_starred);
  create temporary table if not exists pg_temp.upload_ranges (prefix text, from_serial bigint, to_serial bigint, stray integer) on commit drop;
  truncate pg_temp.upload_ranges;
  begin
    insert into pg_temp.upload_ranges
    select r->>'prefix', (r->>'from')::bigint, (r->>'to')::bigint,
           case when (r->'stray') = 'true'::jsonb or (r->'stray') = '1'::jsonb then 1 else 0 end
    from jsonb_array_elements(p_ranges) r;
  exception when others then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end;
  if exists (select 1 from pg_temp.upload_ranges
             where prefix is null or prefix !~ '^[0-9]{6}$' or from_serial is null or to_serial is null
                or from_serial < 0 or to_serial > 99999 or from_serial > to_serial) then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  if exists (select 1 from (select prefix, stray, from_serial,
                                   lag(to_serial) over (partition by prefix order by from_serial, to_serial) as before,
                                   min(stray) over (partition by prefix) <> max(stray) over (partition by prefix) as mixed
                            from pg_temp.upload_ranges) x
             where x.mixed or (x.stray = 0 and x.before >= x.from_serial)) then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;

  own := array(select distinct prefix from pg_temp.upload_ranges where stray = 0);
  select coalesce(sum(to_serial - from_serial + 1), 0), count(*) filter (where stray = 0),
         coalesce(sum(to_serial - from_serial + 1) filter (where stray = 1), 0)
    into numbers, ranges, strays
  from pg_temp.upload_ranges;

  if exists (select 1 from private.register_live l
             where l.branch_id = p_branch and l.overruns = ov and l.began_at > began and l.prefix = any (own)) then
    raise exception using errcode = 'PT409',
      message = 'بدأ بعد هذا الملف رفع ملف آخر للسجل نفسه في هذا الفرع فبقيت مدياته — لم تتغيّر مديات الفرع بهذا الملف';
  end if;

  update public.account_ranges a set deleted = true, updated_at = stamp
   where a.branch_id = p_branch and a.overruns = ov and not a.deleted and a.prefix = any (own);
  delete from pg_temp.upload_ranges u
   where u.stray = 1 and private.range_holds(p_branch, ov, u.prefix, u.from_serial, u.to_serial);
  insert into public.account_ranges (id, overruns, prefix, from_serial, to_serial, stray, upload_id, created_at, updated_at, branch_id)
  select gen_random_uuid()::text, ov, u.prefix, u.from_serial, u.to_serial, u.stray, upload::text, stamp, stamp, p_branch
  from pg_temp.upload_ranges u;
  insert into private.register_live (branch_id, overruns, prefix, upload_id, began_at)
  select p_branch, ov, o, upload::text, began from unnest(own) o
  on conflict (branch_id, overruns, prefix) do update set upload_id = excluded.upload_id, began_at = excluded.began_at;

  reserved := private.reserve_uploaded(p_branch, ov, starred);

  -- The parts stay, so that one sent again is answered with its counts.
  if p_upload is not null then
    select coalesce(sum(p.starred), 0), coalesce(sum(p.reserved), 0) into parts_starred, parts_reserved
      from private.register_parts p
     where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov;
  end if;

  answer := jsonb_build_object('numbers', numbers, 'ranges', ranges, 'starred', cardinality(starred) + parts_starred,
                                'reserved_new', reserved + parts_reserved, 'strays', strays);
  if p_upload is not null then
    update private.uploads u set summary = answer
     where u.upload_id = p_upload and u.created_by = auth.uid() and u.branch_id = p_branch and u.kind = 'register'
       and u.overruns = ov;
  end if;
  insert into public.account_uploads (id, branch_id, kind, overruns, file_name, summary, created_by)
  values (upload, p_branch, 'register', ov, coalesce(p_file, ''), answer, auth.uid());
  return answer;
end $$;

-- ---------------------------------------------------------------------------
-- Report 01

create or replace function public.upload_reserved_part(p_upload text, p_branch text, p_overruns integer, p_accounts jsonb)
returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  accounts text[];
  key text;
  held private.reserved_parts;
  up private.uploads;
  r record;
begin
  perform private.require_role(array['sysadmin']);
  if p_upload is null then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  perform private.check_upload_args(p_upload, p_branch, '', p_accounts, 100000,
    'حسابات التقرير في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  accounts := private.json_texts(p_accounts);
  key := private.list_digest(accounts);
  select * into held from private.reserved_parts p
   where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov
     and p.digest = key;
  if found then
    return jsonb_build_object('listed', held.listed, 'reserved_new', held.reserved, 'inside', held.inside,
                              'outside', held.outside);
  end if;
  up := private.upload_began(p_upload, p_branch, 'report', ov);
  if up.summary is not null then
    perform private.refuse_ended_upload();
  end if;
  select * into r from private.reserve_listed(p_branch, ov, accounts);
  insert into private.reserved_parts (upload_id, created_by, branch_id, overruns, digest, listed, inside, outside,
                                      reserved, sample)
  values (p_upload, auth.uid(), p_branch, ov, key, r.listed, r.inside, r.outside, r.reserved, r.sample);
  return jsonb_build_object('listed', r.listed, 'reserved_new', r.reserved, 'inside', r.inside, 'outside', r.outside);
end $$;

create or replace function public.upload_reserved(p_branch text, p_overruns integer, p_file text, p_accounts jsonb,
                                                  p_upload text default null) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  up private.uploads;
  r record;
  parts record;
  answer jsonb;
begin
  perform private.require_role(array['sysadmin']);
  perform private.check_upload_args(p_upload, p_branch, p_file, p_accounts, 100000,
    'حسابات التقرير في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  if p_upload is not null then
    up := private.upload_began(p_upload, p_branch, 'report', ov);
    if up.summary is not null then
      return up.summary;
    end if;
  end if;
  select * into r from private.reserve_listed(p_branch, ov, private.json_texts(p_accounts));
  select coalesce(sum(d.listed), 0) as listed, coalesce(sum(d.inside), 0) as inside,
         coalesce(sum(d.outside), 0) as outside, coalesce(sum(d.reserved), 0) as reserved,
         coalesce(array(select s from private.reserved_parts x, unnest(x.sample) s
                         where x.upload_id = p_upload and x.created_by = auth.uid() and x.branch_id = p_branch
                           and x.overruns = ov), '{}') as sample
    into parts
    from private.reserved_parts d
   where p_upload is not null and d.upload_id = p_upload and d.created_by = auth.uid() and d.branch_id = p_branch
     and d.overruns = ov;
  answer := jsonb_build_object('listed', r.listed + parts.listed, 'reserved_new', r.reserved + parts.reserved,
                                'inside', r.inside + parts.inside, 'outside', r.outside + parts.outside,
                                'outside_sample', to_jsonb(array(
                                  select s from unnest(r.sample || parts.sample) s order by 1 limit 20)));
  if p_upload is not null then
    update private.uploads u set summary = answer
     where u.upload_id = p_upload and u.created_by = auth.uid() and u.branch_id = p_branch and u.kind = 'report'
       and u.overruns = ov;
  end if;
  insert into public.account_uploads (branch_id, kind, overruns, file_name, summary, created_by)
  values (p_branch, 'report', ov, coalesce(p_file, ''), answer, auth.uid());
  return answer;
end $$;
